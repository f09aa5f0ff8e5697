# Owns the last step of `cpack -G DEB`: the package that CPack wrote is
# unpacked and packed again by dpkg-deb, so that the same commit gives the
# same bytes whatever the build directory, its file system, the clock and
# the umask.
#
# CPack takes each file's mode from disk (directories and its own ar members
# follow the umask) and counts a directory's size on disk into
# Installed-Size. Here every mode is made 0755 or 0644, every time
# SOURCE_DATE_EPOCH, Installed-Size is counted as dpkg-gencontrol counts it,
# and dpkg-deb writes members in name order, owned by root, with fixed ar
# modes and times.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The environment's, as is the custom, or else the one found at configure time.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  set(epoch "${CPACK_QIRSA_SOURCE_DATE_EPOCH}")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: '${epoch}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

foreach(tool dpkg-deb touch chmod)
  find_program(QIRSA_${tool} ${tool})
  if(NOT QIRSA_${tool})
    message(FATAL_ERROR "${tool} was not found; the package is packed again with dpkg-deb, "
      "its files' times set with touch and modes with chmod (Debian: apt-get install dpkg coreutils)")
  endif()
endforeach()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/repack")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND "${QIRSA_dpkg-deb}" --raw-extract "${package}" "${root}"
                  COMMAND_ERROR_IS_FATAL ANY)
  # As dh_fixperms leaves them: whoever may run a file, anyone may.
  execute_process(COMMAND "${QIRSA_chmod}" -R u=rwX,go=rX "${root}" COMMAND_ERROR_IS_FATAL ANY)

  # dpkg-gencontrol's count: each file's size in KiB, rounded up, and 1 for
  # every directory, the top one too.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  set(kibibytes 1)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${root}/${entry}")
      math(EXPR kibibytes "${kibibytes} + 1")
    else()
      file(SIZE "${root}/${entry}" bytes)
      math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${root}/DEBIAN/control" control)
  if(NOT control MATCHES "\nInstalled-Size: [0-9]+\n")
    message(FATAL_ERROR "${package}: the control file has no Installed-Size line to count anew")
  endif()
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kibibytes}\n"
         control "${control}")
  file(WRITE "${root}/DEBIAN/control" "${control}")

  file(GLOB_RECURSE everything LIST_DIRECTORIES true "${root}/*")
  execute_process(COMMAND "${QIRSA_touch}" --no-dereference "--date=@${epoch}" ${everything}
                          "${root}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${QIRSA_dpkg-deb}" --root-owner-group -Zgzip -z9 --build "${root}"
                          "${package}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
