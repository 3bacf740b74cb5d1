# What Debian builds every program it ships with, for ours too: position-
# independent executables, full RELRO (every relocation resolved at start-up,
# then made read-only) and, where the compiler optimizes, glibc's checked
# forms of the string and memory functions. Windows programs have their own
# defaults.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # The checks need the optimizer's knowledge of object sizes, and the
  # sanitizers check the same calls more thoroughly without them.
  add_compile_definitions($<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
endif()
