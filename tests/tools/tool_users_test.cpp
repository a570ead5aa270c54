// daybrook-db users: add, list and remove sign-on users with the password on standard input;
// the password is stored so that the utility library's check grants it; the list shows
// what the file holds without letting it steer the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "corvane/users.h"
#include "tests/support/temp_suite_home.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

TEST(Users, AddListAndRemoveWithThePasswordOnStdin) {
    const TempSuiteHome home;  // the child processes inherit CORVANE_HOME
    home.WriteProfile();
    ToolResult added =
        RunTool({"users", "add", "ann", "--right", "171", "--right", "5"}, "s3cret pass\nnext\n");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(RunTool({"users", "list"}).out, "ann\t5,171\n");
    EXPECT_EQ(corvane::CheckUser("ann", "s3cret pass", 171), corvane::CheckResult::Granted);
    EXPECT_EQ(corvane::CheckUser("ann", "next", 171), corvane::CheckResult::WrongNameOrPassword);

    EXPECT_EQ(RunTool({"users", "remove", "ann"}).status, 0);
    EXPECT_EQ(RunTool({"users", "list"}).out, "");
    const ToolResult again = RunTool({"users", "remove", "ann"});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("no user named ann"), std::string::npos);
}

TEST(Users, ListShowsDamagedEntriesAndNoControlCharacters) {
    const daybrook::testing::TempSuiteHome home;
    home.WriteProfile();
    ASSERT_EQ(RunTool({"users", "add", "ann", "--right", "171"}, "pw\n").status, 0);
    const std::string path = home.path() + "/users";
    home.WriteFile("users", daybrook::testing::ReadFile(path) +
                                "b\x1B]0;x\x07ob:171:$argon2id$v=19$m=8,t=1,p=1$damaged\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(RunTool({"users", "list"}).out,
              "ann\t171\n"
              "b\\x1B]0;x\\x07ob\t171\tdamaged: set the password again with users add\n");
}

TEST(Users, AddRefusesAMissingPasswordOrRight) {
    const TempSuiteHome home;
    home.WriteProfile();
    EXPECT_NE(RunTool({"users", "add", "bob", "--right", "171"}, "").status, 0);
    EXPECT_NE(RunTool({"users", "add", "bob", "--right", "171"}, "\n").status, 0);
    EXPECT_NE(RunTool({"users", "add", "bob"}, "pw\n").status, 0);
    EXPECT_EQ(RunTool({"users", "list"}).out, "");
}

}  // namespace
}  // namespace daybrook::testing::tools
