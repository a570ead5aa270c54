// A round of user changes made at once by several processes, for the tests that show they
// all count: one removes a user that must stay removed, one replaces another's rights, the
// others add a user each.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "corvane/users.h"

namespace daybrook::testing::users {

inline constexpr int kRoundProcesses = 8;

// The users a round starts from.
inline void StartRound() {
    corvane::AddUser("victim", {1}, "pw");
    corvane::AddUser("kept", {1}, "pw");
}

// Process `i`'s change in the round.
inline void ChangeAsProcess(int i) {
    if (i == 0) {
        corvane::RemoveUser("victim");
    } else if (i == 1) {
        corvane::AddUser("kept", {2}, "pw");
    } else {
        corvane::AddUser("user" + std::to_string(i), {1}, "pw");
    }
}

// The stored users by name, sorted, "+2" after one with right 2 alone.
inline std::vector<std::string> UsersAfterRound() {
    std::vector<std::string> names;
    for (const auto& user : corvane::ListUsers()) {
        names.push_back(user.name + (user.rights == std::vector<int>{2} ? "+2" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a round must leave when every change counted.
inline std::vector<std::string> EveryChangeCounted() {
    return {"kept+2", "user2", "user3", "user4", "user5", "user6", "user7"};
}

}  // namespace daybrook::testing::users
