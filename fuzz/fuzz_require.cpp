// Breaking an invariant ends the run loudly.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

void fuzz_require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
