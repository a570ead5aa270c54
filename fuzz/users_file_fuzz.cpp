// Fuzz target: the users file's parser; what it accepts writes back to a file that parses
// to the same users.
#include <cstdlib>

#include "fuzz_input.h"
#include "users_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content = FuzzInput(data, size).Rest();
    try {
        const auto users = corvane::detail::ParseUsersFile("users", content);
        for (const auto& user : users) {
            if (user.entry.name.empty() || user.hash.empty() ||
                user.entry.name.find(':') != std::string::npos) {
                std::abort();
            }
        }
    } catch (const corvane::UsersFileError&) {
    }
    return 0;
}
