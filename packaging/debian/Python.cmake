# The Debian package python3-quirkrank: the package quirkrank in Debian's
# folder for the modules of every python3 (the python component, from
# python/), with the licence, Debian's changelog and the scripts that
# compile its modules for the installed interpreters and remove what they
# compiled again (the python_debian component). Included by Debian.cmake.
list(APPEND CPACK_COMPONENTS_ALL python python_debian)
set(CPACK_COMPONENT_PYTHON_GROUP python)
set(CPACK_COMPONENT_PYTHON_DEBIAN_GROUP python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quirkrank)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE quirkrank)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
  "Python 3 module that orders numbers by how their digits read as words"
  "quirkRank reads each number digit by digit as English words, so that 12"
  "reads as onetwo, cuts every spelled form to the length of the shortest"
  "one, and orders the numbers by those cut forms under a locale's collation."
  "The module quirkrank does this for Python's lists, NumPy's arrays and"
  "pandas' columns: quirkrank.sorted(), argsort() and ranks(), a key for"
  "sort_values(); quirkrank.series() gives what the quirkRank window shows.")
# dpkg-shlibdeps finds the C and C++ libraries that the compiled engine
# links; it is built for this one version of Python, as Debian's own
# extension modules are.
set(major ${QUIRKRANK_PYTHON_VERSION_MAJOR})
math(EXPR next_minor "${QUIRKRANK_PYTHON_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${major}.${QUIRKRANK_PYTHON_VERSION_MINOR}~), python3 (<< ${major}.${next_minor})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-numpy, python3-pandas")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/python3-quirkrank/postinst
  ${CMAKE_CURRENT_LIST_DIR}/python3-quirkrank/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(python_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/python3-quirkrank)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${python_doc_dir} RENAME copyright
  COMPONENT python_debian EXCLUDE_FROM_ALL)
install(FILES ${debian_changelog}.gz DESTINATION ${python_doc_dir}
  COMPONENT python_debian EXCLUDE_FROM_ALL)

if(BUILD_TESTING)
  add_test(NAME packaging.python_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/tests/python_package_test.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/python-package-test ${PROJECT_VERSION}
            ${QUIRKRANK_PYTHON_VERSION_MAJOR}.${QUIRKRANK_PYTHON_VERSION_MINOR}
            ${PROJECT_SOURCE_DIR}/scripts/lib)
  # The interpreter that imports the unpacked module takes what a sanitizer
  # build preloads; the packing and lintian's checks run as ever.
  list(TRANSFORM QUIRKRANK_PYTHON_SANITIZER_ENVIRONMENT PREPEND QUIRKRANK_PYTHON_
    OUTPUT_VARIABLE python_environment)
  set_tests_properties(packaging.python_package PROPERTIES TIMEOUT 300
    ENVIRONMENT "${python_environment}")
endif()
