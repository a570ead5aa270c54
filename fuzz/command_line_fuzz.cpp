// Fuzz target: the command-line splitter of the launcher; every word it gives back comes
// from the line, so no word is longer than the line.
#include <cstdlib>

#include "corvane/launcher.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line = FuzzInput(data, size).Rest();
    if (const auto words = corvane::SplitCommandLine(line)) {
        for (const std::string& word : *words) {
            if (word.size() > line.size()) {
                std::abort();
            }
        }
    }
    return 0;
}
