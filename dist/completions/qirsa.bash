# bash completion for qirsa: the battery first, the interval, then thresholds,
# whose level letters (l, n, c) complete before the percentage is typed.

_qirsa_batteries() {
  local device type
  for device in /sys/class/power_supply/*; do
    type=
    read -r type 2>/dev/null <"$device/type"
    [[ $type == Battery ]] && printf '%s\n' "${device##*/}"
  done
}

_qirsa() {
  local cur words cword
  if declare -F _init_completion >/dev/null; then
    # bash-completion joins words that ':' split, as in hid-...:..-battery.
    _init_completion -n : || return
  else
    cur=${COMP_WORDS[COMP_CWORD]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  fi
  COMPREPLY=()
  if ((cword == 1)); then
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$(_qirsa_batteries)" -- "$cur"))
    declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
  elif ((cword >= 3)); then
    COMPREPLY=($(compgen -W 'l n c' -- "$cur"))
    # The percentage follows the letter at once.
    compopt -o nospace 2>/dev/null
  fi
  return 0
}
complete -F _qirsa qirsa
