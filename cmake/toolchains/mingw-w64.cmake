# What both Windows toolchains share: Debian's mingw-w64 cross compilers with
# POSIX threads (the variant whose libstdc++ has std::thread and std::mutex),
# the C++ runtime linked into every executable, and the built programs run
# under Wine with a prefix of the build tree's own.
#
# The including file sets QUIRKRANK_MINGW_TRIPLET (i686-w64-mingw32 or
# x86_64-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR first.

set(CMAKE_SYSTEM_NAME Windows)
# Windows 7 and later: CompareStringEx and the locale names.
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${QUIRKRANK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIRKRANK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIRKRANK_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${QUIRKRANK_MINGW_TRIPLET}-objdump)

# Libraries and packages come from the target's root and from the roots that
# a build adds with -DCMAKE_FIND_ROOT_PATH, never from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUIRKRANK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthreads go into each executable, so that it
# imports nothing but the system's DLLs and runs from any folder.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and add_custom_command run the built programs through this wrapper.
# CMAKE_BINARY_DIR is the top of the build tree while a toolchain file is read.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../../scripts/lib/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
