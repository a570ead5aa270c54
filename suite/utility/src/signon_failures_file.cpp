// The failure count in its file.
#include "signon_failures_file.h"

#include <cstdio>

namespace corvane::detail {

FileSignOnFailures::FileSignOnFailures(const std::string& path) : file_(path) {
    long long failures = 0, last = 0;
    // An empty or unreadable count is no count: the file is this user's own.
    if (std::sscanf(file_.Read().c_str(), "%lld %lld", &failures, &last) == 2) {
        Load(failures, last);
    }
}

void FileSignOnFailures::Store(int failures, std::int64_t lastFailureMs) {
    file_.Write(std::to_string(failures) + " " + std::to_string(lastFailureMs) + "\n");
}

}  // namespace corvane::detail
