# Fails unless the Windows executable EXECUTABLE imports only DLLs of Windows.
#   cmake -DOBJDUMP=... -DEXECUTABLE=... -P check_system_imports.cmake

# What Windows itself brings, msvcrt.dll (the C runtime that mingw-w64 builds
# on) and the API sets of the universal C runtime included.
set(system_dlls
  advapi32 comctl32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt ole32 oleaut32
  shcore shell32 shlwapi ucrtbase user32 uxtheme version winmm)

execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE}
  RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed:\n${errors}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${EXECUTABLE} imports no DLL, which no Windows program does: is it one?")
endif()
set(foreign)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  list(FIND system_dlls "${name}" known)
  if(known EQUAL -1 AND NOT name MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${EXECUTABLE} imports DLLs that Windows does not bring: ${foreign}")
endif()
