# Owns the one file that only the Debian package holds: lintian's overrides,
# which mean nothing to a plain install or to another family's package. Run by
# `cpack -G DEB` after the install into its staging directory.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
configure_file("${CPACK_QIRSA_LINTIAN_OVERRIDES}"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/qirsa"
  COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
