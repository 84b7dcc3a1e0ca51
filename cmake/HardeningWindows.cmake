# The hardening MinGW-w64 allows a Windows program: a stack protector, and an image that the
# loader may place anywhere (with 64-bit addresses) and whose data never runs.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fstack-protector-strong ORVANE_HAS_STACK_PROTECTOR)
if(ORVANE_HAS_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
endif()
add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
