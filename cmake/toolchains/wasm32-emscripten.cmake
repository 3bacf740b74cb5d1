# WebAssembly, built with Debian's emscripten: the engine and the shared rules
# for the web page, and their tests run under node.
#
# One thread: threads in a page need SharedArrayBuffer, which only pages
# served with cross-origin isolation headers get, and plain static hosts send
# none. Without -pthread a std::thread cannot start, and the engine's steps
# run on the calling thread.
set(QUIRKRANK_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
include(${QUIRKRANK_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# C++ exceptions as WebAssembly's own instructions, which cost nothing until
# one is thrown, rather than emscripten's JavaScript ones, which wrap every
# call that may throw.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
# A long series needs more memory than a page starts with; when even 4 GiB
# will not do, operator new throws std::bad_alloc instead of aborting.
# (set, not appended to: CMake reads a toolchain file more than once.)
set(QUIRKRANK_WASM_LINK_FLAGS
  "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sABORTING_MALLOC=0")
# The test programs are node programs: their .wasm read from disk at once,
# node's environment theirs (GoogleTest's shards, LC_ALL), its exit status
# their main()'s. The web page's module sets its own.
set(QUIRKRANK_NODE_PROGRAM_LINK_FLAGS
  "-sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 --pre-js ${CMAKE_CURRENT_LIST_DIR}/node-environment.js"
  CACHE INTERNAL "The link flags of a program that node runs")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QUIRKRANK_WASM_LINK_FLAGS} ${QUIRKRANK_NODE_PROGRAM_LINK_FLAGS}")

# The linker runs emscripten's JavaScript optimizer under node, which needs
# Debian's acorn module from /usr/share/nodejs; a node from elsewhere does
# not look there.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
