// Fuzz target: the profile reader, over a section and key name and the profile's text.
#include <cstdlib>
#include <sstream>

#include "corvane/profile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string section = input.Text(16);
    const std::string key = input.Text(16);
    std::istringstream profile(input.Rest());
    const auto value = corvane::ProfileValueIn(profile, section, key);
    // A value is a trimmed part of one line.
    if (value && (value->find('\n') != std::string::npos ||
                  (!value->empty() && (value->front() == ' ' || value->back() == ' ')))) {
        std::abort();
    }
    return 0;
}
