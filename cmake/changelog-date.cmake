# Owns reading the time of the latest entry in a Debian changelog as seconds
# since the epoch, as dpkg-parsechangelog -STimestamp gives it, without dpkg.

# Sets OUT to the time in the trailer line of the first (latest) entry of
# CHANGELOG: " -- Name <address>  Mon, 21 Dec 2026 12:00:00 +0000".
function(changelog_epoch changelog out)
  file(STRINGS "${changelog}" trailers REGEX "^ -- ")
  list(LENGTH trailers count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${changelog} has no trailer line (\" -- Name <address>  date\")")
  endif()
  list(GET trailers 0 trailer)
  set(date_pattern "  ([A-Z][a-z][a-z], )?([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  string(APPEND date_pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+][0-9][0-9][0-9][0-9])$")
  if(NOT trailer MATCHES "${date_pattern}")
    message(FATAL_ERROR "${changelog}: no date in RFC 5322 form in its first trailer: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_4})
  set(hour ${CMAKE_MATCH_5})
  set(minute ${CMAKE_MATCH_6})
  set(second ${CMAKE_MATCH_7})
  string(SUBSTRING "${CMAKE_MATCH_8}" 0 1 sign)
  string(SUBSTRING "${CMAKE_MATCH_8}" 1 2 zone_hours)
  string(SUBSTRING "${CMAKE_MATCH_8}" 3 2 zone_minutes)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_3}" month)
  if(month EQUAL -1)
    message(FATAL_ERROR "${changelog}: no month is called ${CMAKE_MATCH_3}")
  endif()
  math(EXPR month "${month} + 1")

  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar,
  # counted in years that start in March, so that the leap day comes last.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second}
                   - (${sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
