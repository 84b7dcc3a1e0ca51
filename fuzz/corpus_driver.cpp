// Replays every file of a corpus folder through a fuzz target: the corpus as a regression test.
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    DIR* folder = opendir(argv[1]);
    if (folder == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    int inputs = 0;
    while (dirent* entry = readdir(folder)) {
        // Passes over "." and ".." along with hidden files.
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::string path = std::string(argv[1]) + "/" + entry->d_name;
        // A file that cannot be opened is left out of the count rather than ending the replay.
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            continue;
        }
        std::vector<std::uint8_t> data;
        // The int keeps a 0xFF byte distinct from EOF; a char could end the input early.
        for (int byte; (byte = std::fgetc(file)) != EOF;) {
            data.push_back(static_cast<std::uint8_t>(byte));
        }
        std::fclose(file);
        // A broken invariant aborts inside this call, so the closing message is reached only when
        // every replayed input held.
        LLVMFuzzerTestOneInput(data.data(), data.size());
        ++inputs;
    }
    closedir(folder);
    std::printf("%d inputs replayed without a fault\n", inputs);
    // A folder that gave no inputs counts as a failure.
    return inputs > 0 ? 0 : 1;
}
