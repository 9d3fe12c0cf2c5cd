# Read by CPack: each Debian package's description begins with its own synopsis line, so the
# summary of the programs, which CPack would put in front of every one, is taken as said.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
