# Installs the engine from the build tree into a fresh prefix, builds the
# consumer against it with find_package, and runs it.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCXX_FLAGS=... -P check_package.cmake
# A cross build also passes its TOOLCHAIN file, the EMULATOR that runs its
# programs and their EXECUTABLE_SUFFIX.
file(REMOVE_RECURSE "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGV}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(cross_options)
if(TOOLCHAIN)
  # A cross build finds packages only under its roots; the prefix is one.
  set(cross_options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DCMAKE_FIND_ROOT_PATH=${WORK_DIR}/prefix")
endif()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix" --component development)
run(${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" "-DCMAKE_CXX_COMPILER=${CXX}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" ${cross_options})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run(${EMULATOR} "${WORK_DIR}/build/consumer${EXECUTABLE_SUFFIX}")
# Windows ends its lines with a carriage return.
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT output STREQUAL "1 3 2 |\n")
  message(FATAL_ERROR "the consumer printed '${output}'")
endif()
foreach(installed include/quirkrank/engine.h include/quirkrank/bubble_passes.h)
  if(NOT EXISTS "${WORK_DIR}/prefix/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
