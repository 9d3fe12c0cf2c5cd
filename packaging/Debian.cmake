# The Debian package: the programs, their manual pages, bash completion for safeini and the
# documents Debian asks of every package. Its dependencies are read from the binaries.
include(GNUInstallDirs)

set(package_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
set(packaging_out ${CMAKE_CURRENT_BINARY_DIR})

# Debian wants manual pages and changelogs compressed, without a time stamp that would make
# two builds of the same sources differ.
function(add_gzipped_file target source)
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  set(plain ${packaging_out}/${name})
  configure_file(${source} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz
                     COMMAND gzip -9nf -k ${plain}
                     DEPENDS ${plain}
                     COMMENT "Compressing ${name}")
  add_custom_target(${target} ALL DEPENDS ${plain}.gz)
endfunction()

add_gzipped_file(safeini_manual ${CMAKE_CURRENT_SOURCE_DIR}/man/safeini.1.in)
add_gzipped_file(statswitch_manual ${CMAKE_CURRENT_SOURCE_DIR}/man/statswitch.1.in)
add_gzipped_file(package_changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in)

install(FILES ${packaging_out}/safeini.1.gz ${packaging_out}/statswitch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES bash-completion/safeini
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES debian/copyright ${packaging_out}/changelog.gz DESTINATION ${package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAFEINI_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "statswitch shows one dialog that switches on or off the pass over database
index statistics that the ЗЕЛВАРС database product runs when it starts, kept
in the shared settings file cnf.ini.
.
safeini reads and writes such settings files from scripts: every command takes
the machine-wide lock that all users of a file share, and values of any length
and with line breaks are kept.")
