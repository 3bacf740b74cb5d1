# The Windows packages: `cpack --preset windows-x86` (or windows-x64) makes a
# zip to unpack anywhere and an NSIS installer, with Debian's makensis. Both
# hold the program, the README and the licence; name, version and summary
# come from project().

# The packages hold what a user runs; the engine's library, headers and
# CMake package are for developers, who build from source.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};application;/")
# As .txt files, which Windows opens with a double click.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt
  COMPONENT application)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
  COMPONENT application)
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGE_VENDOR "quirkRank developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quirkRank)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY quirkRank)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# quirkrank-1.0.0-win32.zip and quirkrank-1.0.0-win32.exe, or win64.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()

# The installer installs for all users into Program Files, the 64-bit one for
# the 64-bit program, where it is listed among the installed programs with
# its icon, and puts a shortcut into the Start menu.
set(CPACK_NSIS_PACKAGE_NAME quirkRank)
set(CPACK_NSIS_DISPLAY_NAME quirkRank)
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT "developers@quirkrank.invalid")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  # The installer itself is a 32-bit program: the registry entries of a
  # 64-bit program belong in the registry's 64-bit view.
  set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "SetRegView 64")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "SetRegView 64")
else()
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()
if(TARGET quirkRank)
  set(CPACK_PACKAGE_EXECUTABLES quirkRank quirkRank)
  set(CPACK_NSIS_INSTALLED_ICON_NAME quirkRank.exe)
  # The window's icon, drawn at build time; cpack runs after the build.
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/win32/quirkRank.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/win32/quirkRank.ico)
endif()

set(CPACK_GENERATOR ZIP NSIS)
include(CPack)

if(BUILD_TESTING AND TARGET quirkRank)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(bits 64)
  else()
    set(bits 32)
  endif()
  add_test(NAME packaging.windows
    COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/tests/windows_packages_test.sh
            ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/packaging/test ${PROJECT_VERSION} ${bits}
            ${PROJECT_SOURCE_DIR}/scripts/lib)
  set_tests_properties(packaging.windows PROPERTIES
    ENVIRONMENT "LC_ALL=en_US.UTF-8" TIMEOUT 600 RESOURCE_LOCK packaging.windows)
endif()
