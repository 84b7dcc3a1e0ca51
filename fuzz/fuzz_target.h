// The entry point each fuzz target defines, shared by libFuzzer and the corpus replay driver.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Stops the run at a broken invariant, so that the fuzzer keeps the input that broke it.
void fuzz_require(bool holds, const char* what);
