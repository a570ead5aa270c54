// The audit trail of a practice on a server: every workstation's entries also go to the
// server's table, one chain that list and verify read and that no one may change or delete.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "corvane/audit.h"
#include "corvane/users.h"
#include "tests/support/child_process.h"
#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"

namespace {

using daybrook::testing::TempSuiteHome;

// Runs SQL on the database at `uri`; its error message, empty when it succeeded.
std::string SqlError(const std::string& uri, const std::string& sql) {
    // The connection is declared first, so the result is cleared before the connection closes, and
    // the error text is copied into the returned string while the connection is still open.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    // A query that gives rows and a command that gives none report success differently, so both
    // count. A connection that failed leaves a null result, whose status is an error.
    const ExecStatusType status = PQresultStatus(r.get());
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? ""
                                                                   : PQerrorMessage(conn.get());
}

// A file that cannot be opened counts as 0 lines, and a last line without its line end counts as
// one.
size_t LinesOfFile(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
    }
    return n;
}

class ServerAudit : public ::testing::Test {
  protected:
    // DataPath is the database's URI, which makes the home's practice one on a server. The profile
    // is written in the body because it needs both members.
    ServerAudit() : uri(daybrook::testing::NewServerDatabase()) {
        frontDesk.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
        corvane::NoteSignedOn("alice");
    }
    // The signed-on name is state of the process, not of the fixture, so it is emptied lest the
    // next test inherit it.
    ~ServerAudit() override { corvane::NoteSignedOn(""); }
    std::string uri;
    TempSuiteHome frontDesk;
};

TEST_F(ServerAudit, TheEntriesOfEveryWorkstationFormOneChainOnTheServer) {
    corvane::AppendAuditEntry({{"event", "start"}, {"rows", "1", true}});
    {
        TempSuiteHome office;  // another workstation's folder, the same practice
        office.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
        // The number returned is the one in the workstation's own file: 1 here, although the
        // server numbers the same entry 2.
        EXPECT_EQ(corvane::AppendAuditEntry({{"event", "start"}, {"rows", "2", true}}), 1);
        EXPECT_EQ(LinesOfFile(corvane::AuditTrailPath()), 1u);  // its own file too
    }
    // With the office gone, entries go to the front desk's folder again, so its file ends with two
    // lines while the server has three.
    corvane::AppendAuditEntry({{"event", "end"}, {"rows", "3", true}});
    EXPECT_EQ(LinesOfFile(corvane::AuditTrailPath()), 2u);

    const auto lines = corvane::ReadAuditTrail();
    ASSERT_EQ(lines.size(), 3u);
    // The rows values count the appends in order, whichever workstation made them, so seq and rows
    // agree only if the server's chain follows that order.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Field("seq"), std::to_string(i + 1));
        EXPECT_EQ(lines[i].Field("rows"), std::to_string(i + 1));
        EXPECT_EQ(lines[i].Field("user"), "alice");
    }
    const auto check = corvane::VerifyServerAuditTrail();
    ASSERT_TRUE(check.has_value());
    EXPECT_TRUE(check->intact) << check->why;
    EXPECT_EQ(check->lines, 3);

    using daybrook::testing::BinaryPath;
    using daybrook::testing::RunProcess;
    const auto verified = RunProcess({BinaryPath("daybrook-db"), "audit", "verify"});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    const auto listed = RunProcess({BinaryPath("daybrook-db"), "audit", "list", "--json"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The other workstation's run is the server's only: this folder's file lacks it.
    EXPECT_NE(listed.out.find("\"rows\":2}"), std::string::npos) << listed.out;
}

TEST_F(ServerAudit, NoLineOnTheServerCanBeChangedOrDeleted) {
    corvane::AppendAuditEntry({{"event", "start"}});
    corvane::AppendAuditEntry({{"event", "end"}});
    // The statements go straight to the database, past the library, so the refusal has to come
    // from the server. Matching its message rules out other errors, such as a missing table.
    for (const char* sql :
         {"UPDATE daybrook_audit SET line = '{}'", "DELETE FROM daybrook_audit WHERE seq = 2",
          "TRUNCATE daybrook_audit"}) {
        EXPECT_NE(SqlError(uri, sql).find("keeps its lines as written"), std::string::npos) << sql;
    }
    EXPECT_EQ(corvane::ReadAuditTrail().size(), 2u);
    EXPECT_TRUE(corvane::VerifyServerAuditTrail()->intact);
}

// A run as the report writes it: a start, and an end entry that names it by its seq.
long StartRun() {
    return corvane::AppendAuditEntry({{"event", "start"}});
}
// The start must be a number StartRun gave at the same workstation, with that workstation's folder
// current again, because the files number their lines independently.
void EndRun(long start, const char* outcome) {
    corvane::AppendAuditEntry(
        {{"event", "end"}, {"run", std::to_string(start), true}, {"outcome", outcome}});
}

TEST_F(ServerAudit, EndEntriesNameTheServerLinesOfTheirStarts) {
    // Two workstations' runs interleaved, one of them stopped: each workstation numbers its
    // file from 1, and the server's chain numbers them all.
    const long first = StartRun();
    // Both first runs get number 1 in their own files. On the server the lines are 1 front desk
    // start, 2 office start, 3 end of run 1, 4 front desk start, 5 its end, 6 office end.
    TempSuiteHome office;
    office.WriteProfile("[GENERAL]\nDataPath=" + uri + "\n");
    const long stopped = StartRun();
    // Switching the variable keeps both folders in place, so their runs can interleave, which one
    // home nested in another's scope would not allow.
    const auto workAt = [](const TempSuiteHome& home) {
        ::setenv("CORVANE_HOME", home.path().c_str(), 1);
    };
    workAt(frontDesk);
    EndRun(first, "written");
    EndRun(StartRun(), "written");
    workAt(office);
    EndRun(stopped, "stopped by an engine error");

    std::map<std::string, std::string> startOfEnd;  // server: an end's run -> that line's event
    const auto lines = corvane::ReadAuditTrail();
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) {
        if (line.Field("event") != "end") {
            continue;
        }
        // Lines count from 1 and the vector from 0, so run 4 is element 3. A number out of range
        // throws instead of reading past the end.
        const auto& start = lines.at(std::stoul(line.Field("run")) - 1);
        EXPECT_EQ(start.Field("event"), "start") << line.text;
        EXPECT_EQ(start.Field("host"), line.Field("host"));
        startOfEnd[line.Field("outcome")] += start.Field("seq") + " ";
    }
    EXPECT_EQ(startOfEnd["written"], "1 4 ");
    EXPECT_EQ(startOfEnd["stopped by an engine error"], "2 ");

    using daybrook::testing::BinaryPath;
    using daybrook::testing::RunProcess;
    const auto listed = RunProcess({BinaryPath("daybrook-db"), "audit", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // All three runs have ended, so the listing may call none of them unfinished.
    EXPECT_EQ(listed.out.find("no end entry"), std::string::npos) << listed.out;
    // The office's own file pairs its run by its own numbers.
    const auto own = corvane::VerifyAuditFile();
    EXPECT_TRUE(own.intact) << own.why;
    // The office is still the current folder: its file holds start 1 and the end that names run 1.
    EXPECT_EQ(own.lines, 2);
}

TEST_F(ServerAudit, VerifyFailsWhenTheServersTableIsGoneAndChecksTheFileToo) {
    EndRun(StartRun(), "written");
    using daybrook::testing::BinaryPath;
    using daybrook::testing::RunProcess;
    const auto intact = RunProcess({BinaryPath("daybrook-db"), "audit", "verify"});
    EXPECT_EQ(intact.status, 0) << intact.err;
    EXPECT_NE(intact.out.find("Audit trail table daybrook_audit on the practice server: 2 lines"),
              std::string::npos)
        << intact.out;
    EXPECT_NE(intact.out.find("Audit trail " + corvane::AuditTrailPath() + ": 2 lines"),
              std::string::npos)
        << intact.out;

    {
        std::ofstream trail(corvane::AuditTrailPath(), std::ios::app);
        trail << "{\"seq\":9}\n";
    }
    const auto badFile = RunProcess({BinaryPath("daybrook-db"), "audit", "verify"});
    EXPECT_EQ(badFile.status, 1);
    EXPECT_NE(badFile.err.find(corvane::AuditTrailPath() + ": line 3"), std::string::npos)
        << badFile.err;

    // The table is renamed, which leaves its lines unchanged but takes away the name the check
    // looks for. The result still has a value: a missing table is a broken trail, not a practice
    // without a server.
    ASSERT_EQ(SqlError(uri, "ALTER TABLE daybrook_audit RENAME TO kept_elsewhere"), "");
    const auto renamed = corvane::VerifyServerAuditTrail();
    ASSERT_TRUE(renamed.has_value());
    EXPECT_FALSE(renamed->intact);
    const auto gone = RunProcess({BinaryPath("daybrook-db"), "audit", "verify"});
    EXPECT_EQ(gone.status, 1);
    // The file is still damaged from the step above, so exit status 1 alone would not show that
    // the missing table was noticed; the message does.
    EXPECT_NE(gone.err.find("practice server: the server holds no such table"), std::string::npos)
        << gone.err;
}

}  // namespace
