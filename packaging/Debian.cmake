# The Debian packages: the programs with their manual pages and bash completion for safeini,
# the library, and its development files, each with the documents Debian asks of every
# package. Their dependencies are read from the binaries.
include(GNUInstallDirs)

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
add_gzipped_file(safeini_c_manual ${CMAKE_CURRENT_SOURCE_DIR}/man/safeini.3.in)
add_gzipped_file(package_changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in)

install(FILES ${packaging_out}/safeini.1.gz ${packaging_out}/statswitch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/safeini.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
        COMPONENT development)
install(FILES bash-completion/safeini
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
# Every package carries the copyright and the changelog in its own documents' folder.
foreach(component programs library development python)
  set(package_name ${CPACK_PACKAGE_NAME})
  if(NOT component STREQUAL programs)
    set(package_name ${SAFEINI_${component}_PACKAGE})
  endif()
  install(FILES debian/copyright ${packaging_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
# Three packages: the programs, the shared library they and others use, and what building
# against the library needs.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development python)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${SAFEINI_library_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${SAFEINI_development_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The Python package is Python alone: one package for every architecture, over the library's.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${SAFEINI_python_PACKAGE})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3:any, ${SAFEINI_library_PACKAGE} (>= ${PROJECT_VERSION})")
# The programs and the -dev package need this very build of the library: dpkg-shlibdeps names
# the system's libraries, the library's own package is named here. dpkg-shlibdeps runs in each
# package's staging folder and finds the library in its sibling's (under /usr).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ../library/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${SAFEINI_library_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${SAFEINI_library_PACKAGE} (= ${PROJECT_VERSION})")
# The library's package tells dpkg-shlibdeps of other packages what its users need (symbols),
# and has the dynamic linker's cache renewed by a trigger, not by scripts of its own.
install(FILES debian/libsafeini1.lintian-overrides RENAME ${SAFEINI_library_PACKAGE}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT library)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/symbols ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SAFEINI_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each package's synopsis line is the first of its description (packaging/DebianSummary.cmake
# keeps CPack from putting the programs' summary in front of every one).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/DebianSummary.cmake)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "settings files shared safely by the programs of a machine (library)
The settings-file unit of statswitch as a shared library for other programs:
INI files read and written key by key, every operation serialised across
processes by a machine-wide lock, values of any length and with line breaks
kept. It has a C++ and a C interface.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "settings files shared safely by the programs of a machine (development)
The headers of the C++ and the C interface of the safeini library, the static
library, and the files with which CMake (find_package(safeini)) and pkg-config
find it.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "settings files shared safely by the programs of a machine (Python 3)
The Python 3 module safeini over the safeini library: INI files read and
written key by key, every operation serialised across processes by the
machine-wide lock that the safeini tool and the library's other users share,
values of any length and with line breaks kept, typed values, key groups
written in one step, and errors raised with the unit's chained message.")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
statswitch shows one dialog that switches on or off the pass over database
index statistics that the ЗЕЛВАРС database product runs when it starts, kept
in the shared settings file cnf.ini.
.
safeini reads and writes such settings files from scripts: every command takes
the machine-wide lock that all users of a file share, and values of any length
and with line breaks are kept.
.
The Ansible module safeini changes them on many machines at once, through the
safeini of each.")
