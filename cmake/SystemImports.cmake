# quirkrank_test_system_imports(<target>): adds the test <target>.system_imports,
# which reads the DLLs that the Windows executable <target> imports (objdump -p)
# and fails on any that is not part of Windows, such as the C++ runtime's
# libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll: the executable then
# runs from any folder, alone.
include_guard(GLOBAL)

find_program(QUIRKRANK_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED
  DOC "objdump that reads the target's executables")

function(quirkrank_test_system_imports target)
  add_test(NAME ${target}.system_imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QUIRKRANK_OBJDUMP} -DEXECUTABLE=$<TARGET_FILE:${target}>
            -P ${PROJECT_SOURCE_DIR}/cmake/check_system_imports.cmake)
endfunction()
