// The failure count of a practice on a server: a row per user name in the server's table
// daybrook_signon_failures, held under a row lock from the count's read to its rewrite, so
// that every workstation's checks of one name take their turns and one name's good sign-on
// leaves another's count alone.
#pragma once

#include <string>

#include "server_link.h"
#include "signon_failures.h"

namespace corvane::detail {

class ServerSignOnFailures final : public SignOnFailures {
  public:
    // Connects, makes the table when missing, and locks the row of `name` in a transaction
    // that ends with Note, or unfinished with the object. Throws UsersFileError naming the
    // server's refusal.
    ServerSignOnFailures(const std::string& uri, const std::string& name);

  private:
    void Store(int failures, std::int64_t lastFailureMs) override;
    ServerLink server_;
    std::string name_;
};

}  // namespace corvane::detail
