# Fails unless the Windows executable EXECUTABLE carries what Explorer, the
# task bar and the system read from it: the icon at every size from 16 to 256
# pixels, the manifest that asks for per-monitor DPI awareness (v2), the
# system's look of the controls and names the supported Windows versions, and
# the version resource with VERSION.
#   cmake -DWRESTOOL=... -DICOTOOL=... -DEXECUTABLE=... -DVERSION=... -DWORK_DIR=...
#         -P check_resources.cmake

file(MAKE_DIRECTORY ${WORK_DIR})

function(extract type file)
  execute_process(COMMAND ${WRESTOOL} --extract ${ARGN} --type=${type} --name=1 ${EXECUTABLE}
    OUTPUT_FILE ${WORK_DIR}/${file} RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(SIZE ${WORK_DIR}/${file} size)
  if(NOT status EQUAL 0 OR size EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} has no resource of type ${type}, name 1: ${errors}")
  endif()
endfunction()

function(expect text what)
  foreach(expected IN LISTS ARGN)
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "The ${what} lacks '${expected}':\n${text}")
    endif()
  endforeach()
endfunction()

# The icon group, as an .ico file.
extract(14 icon.ico)
execute_process(COMMAND ${ICOTOOL} --list ${WORK_DIR}/icon.ico
  OUTPUT_VARIABLE icons RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "icotool cannot read the icon")
endif()
foreach(size 16 20 24 32 40 48 64 256)
  expect("${icons}" icon "--width=${size} --height=${size} --bit-depth=32")
endforeach()

# The manifest, as the system reads it at start-up.
extract(24 manifest.xml --raw)
file(READ ${WORK_DIR}/manifest.xml manifest)
expect("${manifest}" manifest
  "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"
  "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
  "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
  "{1f676c76-80e1-4239-95bb-83d0f6d0da78}" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
  "version=\"${VERSION}.0\"")

# The version resource: its texts are UTF-16.
extract(16 version.res --raw)
file(STRINGS ${WORK_DIR}/version.res texts ENCODING UTF-16LE)
list(JOIN texts "\n" texts)
expect("${texts}" "version resource"
  "FileVersion\n${VERSION}" "ProductVersion\n${VERSION}" "OriginalFilename\nquirkRank.exe"
  "ProductName\nquirkRank")
message(STATUS "${EXECUTABLE}: icon, manifest and version ${VERSION}")
