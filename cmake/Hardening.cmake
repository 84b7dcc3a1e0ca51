# The hardening flags that Debian's own packages are built with, each added only where this
# compiler and linker accept it.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# Fortified functions need the optimiser; the release build types already have it.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-O2)
endif()

# Level 3 where the compiler can size objects at run time, else level 2. Undefined first, since
# some compilers define it themselves.
check_cxx_source_compiles("
  int main(int argc, char**) { char buffer[4]; return static_cast<int>(__builtin_dynamic_object_size(buffer + argc, 0)); }"
  ORVANE_HAS_DYNAMIC_OBJECT_SIZE)
if(ORVANE_HAS_DYNAMIC_OBJECT_SIZE)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
else()
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "ORVANE_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options(${flag})
  endif()
endforeach()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,relro,-z,now)
check_cxx_source_compiles("int main() { return 0; }" ORVANE_HAS_RELRO_NOW)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(ORVANE_HAS_RELRO_NOW)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
