# How the programs and their manual pages are installed.

# quirkrank_install_program(<target>): installs the program into the binary
# folder, as part of what users get (the application component), without the
# .comment section that names the compilers: strip leaves it, and a release
# binary has no use for it.
function(quirkrank_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT application)
  if(NOT WIN32)
    quirkrank_remove_comment_section(${target} ${CMAKE_INSTALL_BINDIR} application)
  endif()
endfunction()

# quirkrank_remove_comment_section(<target> <destination> <component> [EXCLUDE_FROM_ALL]):
# removes the .comment section from the installed file of <target> in
# <destination>, as part of <component>.
function(quirkrank_remove_comment_section target destination component)
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${installed}\"
                COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component} ${ARGN})
endfunction()

# quirkrank_install_manual_page(<page>.<section>.in): fills in the page's
# @PROJECT_VERSION@ and @QUIRKRANK_RELEASE_DATE@, compresses it as Debian
# wants manual pages (gzip at its best, without a time stamp or file name,
# so that every build gives the same bytes) and installs it into
# man<section> with the program.
function(quirkrank_install_manual_page template)
  get_filename_component(page ${template} NAME_WLE)
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${page})
  find_program(QUIRKRANK_GZIP gzip REQUIRED)
  configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
    COMMAND ${QUIRKRANK_GZIP} -9nkf ${page}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(manual_page_${page} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT application)
endfunction()
