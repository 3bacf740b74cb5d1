# GoogleTest for the target being built: Debian's libgtest-dev natively, and
# when cross-compiling, where Debian ships no GoogleTest for the target, a
# build of Debian's googletest sources with the cross compiler. Either way the
# tests link GTest::gtest or GTest::gtest_main.
include_guard(GLOBAL)

if(NOT CMAKE_CROSSCOMPILING)
  # GLOBAL: the guard above includes this once, for every folder of tests.
  find_package(GTest REQUIRED GLOBAL)
  return()
endif()

set(QUIRKRANK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest's sources, built for the target when cross-compiling (Debian: googletest)")
if(NOT EXISTS ${QUIRKRANK_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUIRKRANK_GOOGLETEST_SOURCE_DIR}: "
    "install Debian's googletest, or point QUIRKRANK_GOOGLETEST_SOURCE_DIR at them")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUIRKRANK_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its code is not ours to keep free of warnings.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
