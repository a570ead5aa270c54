// The users file of sign-on: adding, listing, removing and checking users, the file's
// privacy, the wait after failures and changes made by several processes at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/home.h"
#include "corvane/users.h"
#include "desktop.h"
#include "qlm32.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"
#include "tests/utility/users_round.h"

namespace {

using corvane::CheckResult;
using corvane::CheckUser;
using corvane::UsersFileError;
using daybrook::testing::InChildProcesses;
using daybrook::testing::ReadFile;
using daybrook::testing::TempSuiteHome;

// These tests exercise sign-on users kept in a file in the suite folder, with a fresh folder for
// each test. Most add users through corvane::AddUser and then ask CheckUser or ListUsers; others
// change the file, its mode or the profile directly, to see what the next call makes of it. The
// state under test is on disk, so child processes work on the same users as the test that starts
// them. A profile that sets hash cost or delays has to be written before the first user is added,
// because a stored Argon2id hash carries its own cost.
class Users : public ::testing::Test {
  protected:
    TempSuiteHome home;
};

TEST_F(Users, ChecksNamePasswordAndRight) {
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES, 5}, "correct horse");
    corvane::AddUser("bob", {5}, "battery staple");
    EXPECT_EQ(CheckUser("alice", "correct horse", QLM_RIGHT_UTILITIES), CheckResult::Granted);
    EXPECT_EQ(CheckUser("alice", "correct hors", QLM_RIGHT_UTILITIES),
              CheckResult::WrongNameOrPassword);
    EXPECT_EQ(CheckUser("alice", "", QLM_RIGHT_UTILITIES), CheckResult::WrongNameOrPassword);
    // Names are compared with case.
    EXPECT_EQ(CheckUser("Alice", "correct horse", QLM_RIGHT_UTILITIES),
              CheckResult::WrongNameOrPassword);
    // An unknown name gets the same answer as a wrong password, so the result does not tell which
    // names exist.
    EXPECT_EQ(CheckUser("carol", "correct horse", QLM_RIGHT_UTILITIES),
              CheckResult::WrongNameOrPassword);
    EXPECT_EQ(CheckUser("bob", "battery staple", QLM_RIGHT_UTILITIES), CheckResult::NoRight);
    EXPECT_EQ(CheckUser("bob", "battery staple", 5), CheckResult::Granted);

    const std::string text = ReadFile(corvane::UsersFilePath());
    EXPECT_EQ(text.find("correct horse"), std::string::npos);
    EXPECT_NE(text.find("$argon2id$"), std::string::npos);
}

TEST_F(Users, BatchSignOnAnswersEachOutcomeAndCutsTheReason) {
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "correct horse");
    corvane::AddUser("bob", {5}, "battery staple");
    // The granted case comes last, so alice is the one signed on when SignedOnUser is read after
    // the loop.
    const struct {
        const char* name;
        const char* password;
        int16_t answer;
    } cases[] = {{"alice", "correct hors", QLM_CHECK_WRONG_NAME_OR_PASSWORD},
                 {"bob", "battery staple", QLM_CHECK_NO_RIGHT},
                 {"alice", "correct horse", QLM_CHECK_GRANTED}};
    for (const auto& c : cases) {
        char why[8] = "";
        EXPECT_EQ(QLM_CheckSignOn(c.name, c.password, QLM_RIGHT_UTILITIES, why, sizeof why),
                  c.answer)
            << c.name << " / " << c.password;
    }
    EXPECT_EQ(corvane::SignedOnUser(), "alice");

    // A mode that lets others read the file makes it unavailable, which yields a reason to be cut.
    ASSERT_EQ(chmod(corvane::UsersFilePath().c_str(), 0644), 0);
    // "unset" has five characters, so a buffer left untouched cannot pass for the seven expected
    // below: eight bytes less the terminator.
    char why[8] = "unset";
    EXPECT_EQ(QLM_CheckSignOn("alice", "correct horse", QLM_RIGHT_UTILITIES, why, sizeof why),
              QLM_CHECK_UNAVAILABLE);
    EXPECT_EQ(std::string(why).size(), sizeof why - 1);  // the reason, cut and terminated
}

TEST_F(Users, AddReplacesListShowsRemoveForgets) {
    // The right given twice and the first password must both be gone after the second add of
    // alice: an add replaces the whole entry and merges nothing, so {9} is all that remains.
    corvane::AddUser("alice", {171, 5, 171}, "one");
    corvane::AddUser("bob", {}, "two");
    corvane::AddUser("alice", {9}, "three");
    const auto users = corvane::ListUsers();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "alice");
    EXPECT_EQ(users[0].rights, std::vector<int>{9});
    EXPECT_EQ(users[1].name, "bob");
    EXPECT_TRUE(users[1].rights.empty());
    EXPECT_EQ(CheckUser("alice", "one", 9), CheckResult::WrongNameOrPassword);
    EXPECT_EQ(CheckUser("alice", "three", 9), CheckResult::Granted);

    EXPECT_TRUE(corvane::RemoveUser("alice"));
    // The result tells whether there was such a user, so removing the same name again gives false
    // without an error.
    EXPECT_FALSE(corvane::RemoveUser("alice"));
    EXPECT_EQ(CheckUser("alice", "three", 9), CheckResult::WrongNameOrPassword);
    ASSERT_EQ(corvane::ListUsers().size(), 1u);
}

TEST_F(Users, FileIsPrivateAndRefusedWhenOthersCanReadIt) {
    corvane::AddUser("alice", {171}, "pw");
    const std::string path = corvane::UsersFilePath();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Each mode adds a single bit to 0600: group read, others read, group write. One is enough for
    // a refusal, and write access counts as much as read access.
    for (const mode_t mode : {0640, 0604, 0620}) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        std::string why;
        EXPECT_EQ(CheckUser("alice", "pw", 171, &why), CheckResult::Unavailable) << mode;
        EXPECT_NE(why.find("0600"), std::string::npos) << why;
        EXPECT_THROW(corvane::ListUsers(), UsersFileError);
        // An add must refuse too. If it rewrote the file with a private mode instead, entries that
        // others could have changed would be taken over.
        EXPECT_THROW(corvane::AddUser("bob", {1}, "x"), UsersFileError);
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // Once the mode is right again alice signs on, so the refused adds did not damage the file.
    EXPECT_EQ(CheckUser("alice", "pw", 171), CheckResult::Granted);
}

TEST_F(Users, AFifoAtAUsersFileIsRefusedNotWaitedOn) {
    for (const char* name : {"users", "users.lock"}) {
        SCOPED_TRACE(name);
        const std::string fifo = home.path() + "/" + name;
        unlink(fifo.c_str());  // a lock file the changes before made
        // Opening a FIFO in the ordinary way blocks until the other end is opened, so code that
        // did not guard against it would hang here and never reach the checks.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string why;
        // Only changes are checked against a FIFO at the lock file; the answers expected here are
        // for a FIFO at the users file itself.
        if (std::string(name) == "users") {
            EXPECT_EQ(CheckUser("alice", "pw", 171, &why), CheckResult::Unavailable);
            EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
            EXPECT_THROW(corvane::ListUsers(), UsersFileError);
        }
        EXPECT_THROW(corvane::AddUser("bob", {1}, "x"), UsersFileError);
        ASSERT_EQ(unlink(fifo.c_str()), 0);
    }
}

TEST_F(Users, MissingUnreadableOrMalformedFileIsUnavailable) {
    std::string why;
    EXPECT_EQ(CheckUser("alice", "pw", 171, &why), CheckResult::Unavailable);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(corvane::ListUsers().empty());

    const std::string path = corvane::UsersFilePath();
    // A line is name, rights and hash, parted by colons, with commas between the rights. In turn
    // these have no fields, a right that is not a number, no hash, no name, and an empty item
    // among the rights.
    for (const char* junk : {"no colons here\n", "alice:abc:$argon2id$x\n", "alice:171:\n",
                             ":171:$argon2id$x\n", "alice:171,,5:$argon2id$x\n"}) {
        home.WriteFile("users", junk);
        // Without this the refusal might come from the file's mode, and the content would go
        // untested.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(CheckUser("alice", "pw", 171), CheckResult::Unavailable) << junk;
        EXPECT_THROW(corvane::ListUsers(), UsersFileError) << junk;
    }
    // A hash libsodium cannot read is a damaged entry, said as such, not a crash.
    for (const char* damaged : {"not-a-hash", "$argon2id$v=19$m=8,t=1,p=1$", "$argon2id$x"}) {
        // Starts again without the file, so that AddUser writes a well-formed line for bob and
        // does not trip over what the pass before left.
        ASSERT_EQ(unlink(path.c_str()), 0);
        corvane::AddUser("bob", {171}, "bobs");
        // The old content is read before WriteFile runs, so bob's line survives the overwrite and
        // follows the damaged one.
        home.WriteFile("users", std::string("alice:171:") + damaged + "\n" + ReadFile(path));
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(CheckUser("alice", "pw", 171), CheckResult::DamagedEntry) << damaged;
        // Unlike a malformed line, a damaged hash affects its own user only: bob still signs on
        // and the list still loads, with alice marked.
        EXPECT_EQ(CheckUser("bob", "bobs", 171), CheckResult::Granted) << damaged;
        const auto users = corvane::ListUsers();
        ASSERT_EQ(users.size(), 2u);
        EXPECT_TRUE(users[0].damaged) << damaged;
        EXPECT_FALSE(users[1].damaged);
    }
}

TEST_F(Users, RefusesNamesAndPasswordsTheFileCannotHold) {
    // Colon, comma and line end are separators in the file; empty, blank and tabbed names are
    // refused as well.
    for (const char* name : {"", "a:b", "a,b", "a\nb", "   ", "tab\there"}) {
        EXPECT_THROW(corvane::AddUser(name, {171}, "pw"), UsersFileError) << name;
    }
    EXPECT_THROW(corvane::AddUser(std::string(65, 'n'), {171}, "pw"), UsersFileError);
    EXPECT_THROW(corvane::AddUser("alice", {171}, ""), UsersFileError);
    EXPECT_THROW(corvane::AddUser("alice", {-1}, "pw"), UsersFileError);
    EXPECT_THROW(corvane::AddUser("alice", {40000}, "pw"), UsersFileError);
    EXPECT_TRUE(corvane::ListUsers().empty());
    // The password may hold the same separators, because only its hash is written.
    corvane::AddUser("Dr. Smith", {171}, "pw:with,odd\nchars");
    EXPECT_EQ(CheckUser("Dr. Smith", "pw:with,odd\nchars", 171), CheckResult::Granted);
}

TEST_F(Users, AFailedCheckWaitsBeforeItAnswers) {
    // Base and maximum are equal, so each failure owes 150 ms however many came before it. The
    // bound of 140 below leaves 10 ms of slack.
    home.WriteProfile("[SIGNON]\nHashCost=min\nFailDelayMs=150\nFailDelayMaxMs=150\n");
    corvane::AddUser("alice", {171}, "pw");
    for (const char* name : {"alice", "nobody"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CheckUser(name, "wrong", 171), CheckResult::WrongNameOrPassword);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    }
}

TEST_F(Users, FailuresInOtherProcessesCountToo) {
    // Base 20 ms: the count of four other processes makes this failure the fifth in a row,
    // which owes 16 x 20 ms; counted per process it would owe 20 ms.
    home.WriteProfile("[SIGNON]\nHashCost=min\nFailDelayMs=20\nFailDelayMaxMs=10000\n");
    corvane::AddUser("alice", {171}, "pw");
    // A wrong answer in a child is thrown, since a failed gtest check there would be recorded in
    // the child's copy of the test and not in this process.
    ASSERT_TRUE(InChildProcesses(4, [](int) {
        if (CheckUser("alice", "guess", 171) != CheckResult::WrongNameOrPassword) {
            throw std::runtime_error("not refused");
        }
    }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckUser("alice", "guess", 171), CheckResult::WrongNameOrPassword);
    // 16 x 20 is 320 ms, less 10 ms of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(310));
}

// The peak memory of a child process that ran work: Argon2id's cost is mostly its memory, so
// this shows whether a check ran the hash at all, without timing it.
long PeakKilobytesOf(const std::function<void()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        // Ends the child at once. Returning would run the rest of the tests a second time, and a
        // plain exit would run the exit handlers and flush buffered output copied from the parent.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage for children gives the largest
    // of all so far, and an earlier heavy check would hide a light one. A child that was killed
    // gives -1.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return usage.ru_maxrss;
}

TEST_F(Users, AnUnknownNameCostsAsMuchAsAWrongPassword) {
    // The interactive cost takes 64 MiB for each check.
    home.WriteProfile("[SIGNON]\nHashCost=interactive\n");
    corvane::AddUser("alice", {171}, "pw");
    // What a forked child weighs without any check; the other two are judged by how far they
    // exceed it.
    const long idle = PeakKilobytesOf([] {});
    const long known = PeakKilobytesOf([] { CheckUser("alice", "wrong", 171); });
    const long unknown = PeakKilobytesOf([] { CheckUser("mallory", "wrong", 171); });
    ASSERT_GT(idle, 0);
    // 48 x 1024 KB is 48 MiB, which leaves 16 MiB of slack below the 64 that the hash takes.
    EXPECT_GT(known, idle + 48 * 1024);
    EXPECT_GT(unknown, idle + 48 * 1024);
}

TEST_F(Users, ChangesAtTheSameTimeAllCount) {
    namespace round = daybrook::testing::users;
    for (int n = 0; n < 5; ++n) {
        unlink(corvane::UsersFilePath().c_str());
        round::StartRound();
        // All processes here work in the same suite folder, so they compete for one file. Each
        // change reads the users and writes them back, and must not drop what another wrote in
        // between.
        ASSERT_TRUE(InChildProcesses(round::kRoundProcesses, round::ChangeAsProcess));
        EXPECT_EQ(round::UsersAfterRound(), round::EveryChangeCounted()) << "round " << n;
    }
}

}  // namespace
