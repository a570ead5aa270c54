// The failure count of a folder's workstation: "failures lastFailureMs" in a private file
// beside the users file, under flock, one count for every name.
#pragma once

#include <string>

#include "locked_file.h"
#include "signon_failures.h"

namespace corvane::detail {

class FileSignOnFailures final : public SignOnFailures {
  public:
    // Opens and locks the file at path. Throws UsersFileError when it cannot be used.
    explicit FileSignOnFailures(const std::string& path);

  private:
    void Store(int failures, std::int64_t lastFailureMs) override;
    LockedFile file_;
};

}  // namespace corvane::detail
