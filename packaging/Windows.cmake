# The Windows packages: an installer made with NSIS (Debian's makensis) and a zip of the two
# programs for people who install nothing. Included from packaging/CMakeLists.txt when WIN32.

find_program(MAKENSIS makensis REQUIRED)
set(CPACK_GENERATOR NSIS ZIP)
# A 64-bit installer for the 64-bit programs: it runs where they run (also on a Wine without
# its 32-bit half), and writes to the 64-bit registry.
# CPack writes CPACK_NSIS_DEFINES itself for an installer with components, so the target is
# given on the compressor's line, which comes just before.
set(CPACK_NSIS_COMPRESSOR "lzma\n  Target amd64-unicode")

# Program Files\statswitch\bin, the 64-bit programs' own Program Files.
set(CPACK_PACKAGE_INSTALL_DIRECTORY statswitch)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The installed-programs entry: its key, name and icon, and the uninstaller it starts.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY statswitch)
set(CPACK_NSIS_DISPLAY_NAME statswitch)
set(CPACK_NSIS_PACKAGE_NAME statswitch)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\statswitch.exe")
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/app/MAINICON.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/app/MAINICON.ico)
# A new version replaces an installed one instead of piling up beside it.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A Start-menu shortcut for the switch; safeini is for scripts and needs none.
set(CPACK_PACKAGE_EXECUTABLES statswitch statswitch)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
# The PATH stays as it is: an installer that asks no questions can run silently (/S).
set(CPACK_NSIS_MODIFY_PATH OFF)

# The installer's parts: the programs, always, and the development files for those who tick
# them (sdk\: the headers, safeini.dll with its import library, the static library, the CMake
# and pkg-config files). The zip holds both.
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_COMPONENT_PROGRAMS_DISPLAY_NAME "statswitch and safeini")
set(CPACK_COMPONENT_PROGRAMS_REQUIRED ON)
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Development files")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "The safeini library for other programs: headers, DLL, import and static libraries")
set(CPACK_COMPONENT_DEVELOPMENT_DISABLED ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
