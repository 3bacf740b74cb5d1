# The Debian package of the program: `cpack --preset release`, or
# `cpack -G DEB` in any build folder. Name, version, summary and homepage
# come from project().

# The package quirkrank holds what a user runs (the application component)
# and what only a Debian package carries (the debian component); the engine's
# library, headers and CMake package are for developers, who build from
# source. Each group of components is a package of its own, named below.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL application debian)
set(CPACK_COMPONENT_APPLICATION_GROUP quirkrank)
set(CPACK_COMPONENT_DEBIAN_GROUP quirkrank)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quirkRank developers <developers@quirkrank.invalid>")
# CPack puts the project's summary before every package's description; each
# package's description begins with a summary of its own instead, so the
# project's is set to the value that CPack takes for none.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_QUIRKRANK_PACKAGE_NAME quirkrank)
set(CPACK_DEBIAN_QUIRKRANK_PACKAGE_SECTION utils)
# Debian shows the long description as written, so it keeps short lines.
string(JOIN "\n" CPACK_DEBIAN_QUIRKRANK_DESCRIPTION
  "${PROJECT_DESCRIPTION}"
  "quirkRank reads each number of a series digit by digit as English words,"
  "so that 12 reads as onetwo, cuts every spelled form to the length of the"
  "shortest one, and orders the numbers alphabetically by those cut forms."
  "It is a small window: type the series, press the button, read the order."
  "quirkrank-cli orders the numbers of files or of a pipe the same way.")
# dpkg-shlibdeps finds the libraries the program links; Qt loads the SVG
# plugin that draws the icon at run time, and the window's captions fit only
# in the narrow face that fonts-liberation brings.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_QUIRKRANK_PACKAGE_DEPENDS "libqt6svg6, fonts-liberation")
# Without Qt's Wayland plugin the window still opens on a Wayland desktop, but
# through the compositor's X server, XWayland, which blurs it on scaled screens.
set(CPACK_DEBIAN_QUIRKRANK_PACKAGE_RECOMMENDS "qt6-wayland")

# Debian's changelog, kept in its format beside the desktop files; a package
# whose version has no Debian revision, as ours, calls it changelog.gz.
find_program(QUIRKRANK_GZIP gzip REQUIRED)
set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${debian_changelog} COPYONLY)
add_custom_command(OUTPUT ${debian_changelog}.gz
  COMMAND ${QUIRKRANK_GZIP} -9nkf ${debian_changelog}
  DEPENDS ${debian_changelog}
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${debian_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian)
# What lintian is told to accept, with the reasons.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quirkrank.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quirkrank COMPONENT debian)

if(QUIRKRANK_BUILD_PYTHON)
  include(${CMAKE_CURRENT_LIST_DIR}/Python.cmake)
endif()

include(CPack)
