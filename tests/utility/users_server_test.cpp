// The sign-on users of a practice on a server: with DataPath a server URI they live in the
// server's table, one list for every workstation (each with a suite folder of its own), which
// no other role may read, and the users file is neither read nor made.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvane/home.h"
#include "corvane/users.h"
#include "qlm32.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tests/utility/users_round.h"

namespace {

using corvane::CheckResult;
using daybrook::testing::TempSuiteHome;

// Runs SQL on the database at `uri`; whether it succeeded, and its first value in `value`.
bool Sql(const std::string& uri, const std::string& sql, std::string* value = nullptr) {
    // A failed connection needs no check of its own: the query on it gives no good result, and
    // PQresultStatus reads a null result as a fatal error, so the function answers false.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    // Without a row, `value` keeps what the caller put there; FailuresOf relies on this for its
    // "none".
    if (value != nullptr && status == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
        *value = PQgetvalue(r.get(), 0, 0);
    }
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// Gives each test a new database and a front desk whose profile points at it. The profile is
// written in the constructor, so the server is already the place for users when the test body
// makes its first call.
class ServerUsers : public ::testing::Test {
  protected:
    ServerUsers() : uri(daybrook::testing::NewServerDatabase()) {
        frontDesk.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
    }
    std::string uri;
    TempSuiteHome frontDesk;
};

TEST_F(ServerUsers, AUserAddedAtOneWorkstationSignsOnAtAnother) {
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES, 5}, "correct horse");
    corvane::AddUser("bob", {5}, "battery staple");
    EXPECT_FALSE(std::filesystem::exists(corvane::UsersFilePath()));
    {
        TempSuiteHome operatory;  // another suite folder, the same practice
        operatory.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
        EXPECT_EQ(corvane::CheckUser("alice", "correct horse", QLM_RIGHT_UTILITIES),
                  CheckResult::Granted);
        EXPECT_EQ(corvane::CheckUser("bob", "battery staple", QLM_RIGHT_UTILITIES),
                  CheckResult::NoRight);
        EXPECT_EQ(corvane::CheckUser("alice", "wrong", QLM_RIGHT_UTILITIES),
                  CheckResult::WrongNameOrPassword);
        // Removed from the second workstation; the list read below, back at the front desk, must
        // no longer have bob.
        EXPECT_TRUE(corvane::RemoveUser("bob"));
    }
    const auto users = corvane::ListUsers();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "alice");
    // The rights were given with 5 last and come back in ascending order.
    EXPECT_EQ(users[0].rights, (std::vector<int>{5, QLM_RIGHT_UTILITIES}));
    std::string hash;
    ASSERT_TRUE(Sql(uri, "SELECT hash FROM daybrook_users", &hash));
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
}

TEST_F(ServerUsers, NoOtherRoleMayReadThem) {
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "correct horse");
    // Roles belong to the whole server and not to one database, so the process id keeps test runs
    // at the same time from colliding on the name.
    const std::string role = "reader" + std::to_string(::getpid());
    ASSERT_TRUE(Sql(uri, "CREATE ROLE " + role));
    // Both statements go in one call because each Sql call opens a connection of its own, on which
    // the role set by an earlier call would be gone. It is an EXPECT, so the role is dropped below
    // even when the check fails.
    EXPECT_FALSE(Sql(uri, "SET ROLE " + role + "; SELECT * FROM daybrook_users"));
    Sql(uri, "DROP ROLE " + role);
}

TEST_F(ServerUsers, NoneAreSetUpOnANewPractice) {
    std::string why;
    // With no users set up the answer is Unavailable and not a wrong password, and the reason
    // names the server. Listing, in contrast, gives an empty list and does not throw.
    EXPECT_EQ(corvane::CheckUser("alice", "x", QLM_RIGHT_UTILITIES, &why),
              CheckResult::Unavailable);
    EXPECT_NE(why.find("the practice server"), std::string::npos) << why;
    EXPECT_TRUE(corvane::ListUsers().empty());
}

TEST_F(ServerUsers, TheUsersCommandWorksOnTheServer) {
    using daybrook::testing::BinaryPath;
    using daybrook::testing::RunProcess;
    // The password arrives on standard input, and its line end is not part of it: the check at the
    // end of the test uses plain "secret". No URI is passed, so the program has to find the server
    // through the front desk's profile.
    const auto added = RunProcess(
        {BinaryPath("daybrook-db"), "users", "add", "carol", "--right", "171"}, "secret\n");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.err, "");  // no notice of the server's
    // Carol and the table exist by now, so this shows that a repeated add also leaves standard
    // error empty.
    const auto again = RunProcess(
        {BinaryPath("daybrook-db"), "users", "add", "carol", "--right", "171"}, "secret\n");
    EXPECT_EQ(again.err, "");
    const auto listed = RunProcess({BinaryPath("daybrook-db"), "users", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("carol"), std::string::npos) << listed.out;
    EXPECT_EQ(corvane::CheckUser("carol", "secret", QLM_RIGHT_UTILITIES), CheckResult::Granted);
}

// Workstations do not share a suite folder, so no lock file there can order their changes.
TEST_F(ServerUsers, ChangesFromSeveralWorkstationsAtOnceAllCount) {
    namespace round = daybrook::testing::users;
    // A lost change depends on timing, so the round is run three times, each from a dropped table.
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(Sql(uri, "DROP TABLE IF EXISTS daybrook_users"));
        round::StartRound();
        // Each process makes a suite folder of its own, so the database is the only thing they
        // share and the ordering has to come from there.
        ASSERT_TRUE(daybrook::testing::InChildProcesses(round::kRoundProcesses, [this](int i) {
            TempSuiteHome workstation;
            workstation.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
            round::ChangeAsProcess(i);
        }));
        // Process 0 removes victim, process 1 leaves kept with right 2 alone, and 2 to 7 add user2
        // to user7, which makes seven entries. A change overwritten by another would show as
        // victim back in the list, kept without its "+2", or a user absent.
        EXPECT_EQ(round::UsersAfterRound(), round::EveryChangeCounted()) << "round " << n;
    }
}

// Adding a user first puts the users' table into a database that has no practice yet. The create
// command must accept that database and leave alice able to sign on.
TEST_F(ServerUsers, UsersAddedBeforeThePracticeLeaveTheDatabaseToMakeIt) {
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "correct horse");
    const auto created = daybrook::testing::RunProcess(
        {daybrook::testing::BinaryPath("daybrook-db"), "create", uri});
    EXPECT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(corvane::CheckUser("alice", "correct horse", QLM_RIGHT_UTILITIES),
              CheckResult::Granted);
}

// The failed sign-ons in a row that the server holds for `name`, as "failures".
std::string FailuresOf(const std::string& uri, const std::string& name) {
    // Stays when the name has no row, which keeps "no record" apart from a count of "0".
    std::string failures = "none";
    Sql(uri, "SELECT failures FROM daybrook_signon_failures WHERE name = '" + name + "'",
        &failures);
    return failures;
}

TEST_F(ServerUsers, FailedSignOnsCountPerNameOnTheServerForEveryWorkstation) {
    // The delay starts at 20 ms and doubles with each failure in a row, and the maximum is set far
    // above what four failures reach. The cheapest hash keeps the hashing time small, so that the
    // time measured below comes from the delay and not from the hash.
    frontDesk.WriteProfile("[GENERAL]\nDataPath=" + uri +
                           "\n[SIGNON]\nHashCost=min\nFailDelayMs=20\nFailDelayMaxMs=10000\n");
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "pw");
    corvane::AddUser("bob", {QLM_RIGHT_UTILITIES}, "pw");
    // Each guess from a fresh suite folder, as a guesser with a new CORVANE_HOME per try.
    for (int guess = 0; guess < 3; ++guess) {
        TempSuiteHome fresh;
        fresh.WriteProfile("[GENERAL]\nDataPath=" + uri +
                           "\n[SIGNON]\nHashCost=min\nFailDelayMs=20\nFailDelayMaxMs=10000\n");
        EXPECT_EQ(corvane::CheckUser("alice", "guess", QLM_RIGHT_UTILITIES),
                  CheckResult::WrongNameOrPassword);
    }
    EXPECT_EQ(FailuresOf(uri, "alice"), "3");
    // The fourth failure in a row owes 8 x 20 ms before it answers, whatever the folder.
    const auto start = std::chrono::steady_clock::now();
    // This guess comes from the front desk, whose folder has seen no failure so far. Counted per
    // folder it would owe 20 ms; counted on the server it is the fourth, after 20, 40 and 80 ms,
    // and owes 160. The bound of 150 leaves 10 ms of slack.
    EXPECT_EQ(corvane::CheckUser("alice", "guess", QLM_RIGHT_UTILITIES),
              CheckResult::WrongNameOrPassword);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(FailuresOf(uri, "alice"), "4");

    EXPECT_EQ(corvane::CheckUser("bob", "pw", QLM_RIGHT_UTILITIES), CheckResult::Granted);
    EXPECT_EQ(FailuresOf(uri, "alice"), "4");  // another's good sign-on leaves the count
    EXPECT_EQ(FailuresOf(uri, "bob"), "0");
    EXPECT_EQ(corvane::CheckUser("alice", "pw", QLM_RIGHT_UTILITIES), CheckResult::Granted);
    // A good sign-on sets the name's own count back to zero, so the next failure would start again
    // from the base delay.
    EXPECT_EQ(FailuresOf(uri, "alice"), "0");
    EXPECT_FALSE(std::filesystem::exists(corvane::UsersFilePath() + ".failures"));
}

TEST_F(ServerUsers, AChangeWaitsForTheUsersLockOnlySoLong) {
    frontDesk.WriteProfile("[GENERAL]\nDataPath=" + uri + "\nServerTimeout=2\n");
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "pw");
    // Another workstation's change that never ends holds the lock.
    std::unique_ptr<PGconn, decltype(&PQfinish)> other(PQconnectdb(uri.c_str()), &PQfinish);
    // An advisory lock taken this way belongs to the session and lasts until that connection
    // closes, so `other` must stay open past the AddUser below. The key has to be the one that
    // changes to the users take; with another key, bob's add would not wait and the test would
    // fail.
    std::unique_ptr<PGresult, decltype(&PQclear)> held(
        PQexec(other.get(), "SELECT pg_advisory_lock(7310582917470364467)"), &PQclear);
    ASSERT_EQ(PQresultStatus(held.get()), PGRES_TUPLES_OK);
    // A try block and not EXPECT_THROW, because the text is examined too: it must give the lock
    // timeout as the cause, without the server's "ERROR" prefix.
    try {
        corvane::AddUser("bob", {QLM_RIGHT_UTILITIES}, "pw");
        ADD_FAILURE() << "added while another change held the lock";
    } catch (const corvane::UsersFileError& e) {
        EXPECT_NE(std::string(e.what()).find("lock timeout"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("ERROR"), std::string::npos) << e.what();
    }
}

TEST(ServerUsersFrozen, AServerThatStopsAnsweringEndsTheCheckWithinTheLimit) {
    // Freezing stops a whole server, so this test runs one of its own and leaves the server of the
    // other tests alone.
    daybrook::testing::OwnServer server;
    const std::string uri = server.NewDatabase();
    TempSuiteHome home;
    home.WriteProfile("[GENERAL]\nDataPath=" + uri + "\nServerTimeout=2\n");
    // Added before the freeze, so that the checks during and after it concern a user who exists
    // and has the right password. Only the server's state can then explain the different answers.
    corvane::AddUser("alice", {QLM_RIGHT_UTILITIES}, "pw");
    server.Freeze();
    std::string why;
    EXPECT_EQ(corvane::CheckUser("alice", "pw", QLM_RIGHT_UTILITIES, &why),
              CheckResult::Unavailable);
    EXPECT_NE(why.find("did not answer"), std::string::npos) << why;
    EXPECT_NE(why.find("the practice server on the socket in"), std::string::npos) << why;
    EXPECT_THROW(corvane::AddUser("bob", {QLM_RIGHT_UTILITIES}, "pw"), corvane::UsersFileError);
    server.Thaw();
    // The same call succeeds once the server answers again, so the timeouts must leave nothing
    // behind that blocks later sign-ons.
    EXPECT_EQ(corvane::CheckUser("alice", "pw", QLM_RIGHT_UTILITIES), CheckResult::Granted);
}

}  // namespace
