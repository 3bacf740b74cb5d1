# 32-bit Windows (x86), cross-built with Debian's mingw-w64.
set(QUIRKRANK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# On 64-bit Windows a 32-bit program that says it handles addresses above
# 2 GiB gets 4 GiB of them, twice the room for a long series.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
