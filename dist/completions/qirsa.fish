# fish completion for qirsa: the battery first, the interval, then thresholds,
# whose level letters (l, n, c) complete before the percentage is typed.

function __qirsa_batteries
    for device in /sys/class/power_supply/*
        set -l type
        read -l type <$device/type 2>/dev/null
        test "$type" = Battery; and string replace -r '.*/' '' -- $device
    end
end

function __qirsa_words_before -a count
    test (count (commandline -opc)) -eq $count
end

function __qirsa_after_interval
    test (count (commandline -opc)) -ge 3
end

complete -c qirsa -f
complete -c qirsa -n '__qirsa_words_before 1' -a '(__qirsa_batteries)' -d battery
complete -c qirsa -n __qirsa_after_interval -a l -d 'low urgency, then a percentage'
complete -c qirsa -n __qirsa_after_interval -a n -d 'normal urgency, then a percentage'
complete -c qirsa -n __qirsa_after_interval -a c -d 'critical, then a percentage'
