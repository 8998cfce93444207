# The hardening Debian gives its packages' programs: checked buffer functions where the
# compiler optimises, a guard on the stack, a program that loads at any address, and
# relocations resolved at start and then made read-only. The sanitized builds keep
# their own checks instead of the checked buffer functions, which hide faults from them;
# a _FORTIFY_SOURCE already in CMAKE_CXX_FLAGS (a distribution's own) is left as given.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_cxx_compiler_flag(-fstack-protector-strong XMAS_HAVE_STACK_PROTECTOR)
if(XMAS_HAVE_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
endif()
set(XMAS_HARDENED ON)
set(XMAS_FORTIFIED OFF)   # the tests ask lintian for what the build has
if(NOT XMAS_SANITIZE AND NOT XMAS_SANITIZE_THREAD AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  set(XMAS_FORTIFIED ON)
endif()
check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  # Position-independent executables; the static libraries they link are built alike.
  add_compile_options(-fPIE)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
endif()
check_linker_flag(CXX "-Wl,-z,relro,-z,now" XMAS_HAVE_RELRO_NOW)
if(XMAS_HAVE_RELRO_NOW)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
