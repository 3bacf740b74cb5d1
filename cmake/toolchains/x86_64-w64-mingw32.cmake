# 64-bit Windows (x86-64), cross-built with Debian's mingw-w64.
set(QUIRKRANK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
