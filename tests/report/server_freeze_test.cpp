// A practice server that stops answering (every process of a server of the test's own
// stopped with SIGSTOP) ends the batch report and a bulk load within the profile's
// ServerTimeout, with a message that says which server did not answer; the report's end is
// kept in the workstation's audit trail.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "corvane/users.h"
#include "qlm32.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::BinaryPath;
using daybrook::testing::ProcessResult;
using daybrook::testing::RunProcess;
using daybrook::testing::SourceFolder;

class ServerFreeze : public ::testing::Test {
  protected:
    ServerFreeze() : uri_(server_.NewDatabase()), watch_(PQconnectdb(uri_.c_str()), &PQfinish) {
        home_.WriteProfile("[GENERAL]\nDataPath=" + uri_ +
                           "\nServerTimeout=2\n[QLCTREEM]\nRETRY=10\nPAUSE=200\n");
    }
    ~ServerFreeze() override { server_.Thaw(); }

    // Waits until another connection runs or has run a statement whose text is LIKE one of
    // `patterns`; false when `done` came first.
    bool SeenRunning(const std::vector<std::string>& patterns,
                     const std::future<ProcessResult>& done) {
        std::string sql =
            "SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND (false";
        for (const std::string& pattern : patterns) {
            sql += " OR query LIKE '" + pattern + "'";
        }
        sql += ")";
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(watch_.get(), sql.c_str()),
                                                            &PQclear);
            if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQgetvalue(r.get(), 0, 0)[0] != '0') {
                return true;
            }
        }
        return false;
    }

    daybrook::testing::OwnServer server_;
    daybrook::testing::TempSuiteHome home_;
    std::string uri_;
    std::unique_ptr<PGconn, decltype(&PQfinish)> watch_;  // made before any freeze
};

TEST_F(ServerFreeze, AReportEndsWithinTheLimitSayingWhichServerDidNotAnswer) {
    const auto load = RunProcess(
        {BinaryPath("daybrook-db"), "load", uri_, SourceFolder() + "/tests/fixtures/practice"});
    ASSERT_EQ(load.status, 0) << load.err;
    corvane::AddUser("clerk", {QLM_RIGHT_UTILITIES}, "secret");
    // The walk's first record stays locked, so the report is still reading the log (retrying
    // it) when the server stops.
    daybrook::testing::BackgroundProcess lock(
        {BinaryPath("daybrook-db"), "lock", uri_, "ProcLog", "entryId=1"});
    ASSERT_NE(lock.ReadLine().find("Locked"), std::string::npos);

    auto report = std::async(std::launch::async, [&] {
        return RunProcess(
            {BinaryPath("daybrook-report"), "--user", "clerk", "--kind", "all", "--from",
             "03/01/2024", "--to", "03/04/2024", "--out", home_.path() + "/report.txt"},
            "secret\n");
    });
    ASSERT_TRUE(SeenRunning({"%LIMIT $2::integer"}, report)) << report.get().err;
    server_.Freeze();
    const ProcessResult ended = report.get();
    server_.Thaw();

    EXPECT_EQ(ended.status, 5) << ended.err;
    EXPECT_NE(ended.err.find("The practice server "), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find(uri_.substr(0, uri_.find('?'))), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("did not answer within"), std::string::npos) << ended.err;
    const auto own = corvane::VerifyAuditFile();
    EXPECT_TRUE(own.intact) << own.why;
    // The file holds the run's end even though the server could not take it.
    EXPECT_NE(daybrook::testing::ReadFile(corvane::AuditTrailPath())
                  .find("\"outcome\":\"stopped by an engine error\""),
              std::string::npos);
}

TEST_F(ServerFreeze, ABulkLoadEndsWithinTheLimitSayingWhichServerDidNotAnswer) {
    auto generate = std::async(std::launch::async, [&] {
        return RunProcess({BinaryPath("daybrook-db"), "generate", uri_, "--seed", "7",
                           "--log-records", "20000", "--days", "30"});
    });
    ASSERT_TRUE(SeenRunning({"COPY %", "INSERT INTO %"}, generate)) << generate.get().err;
    server_.Freeze();
    const ProcessResult ended = generate.get();
    server_.Thaw();
    EXPECT_EQ(ended.status, 1) << ended.err;
    EXPECT_NE(ended.err.find("did not answer within 2 s"), std::string::npos) << ended.err;
}

}  // namespace
