// daybrook-db load onto a server, stopped part way: killed, its connection ended by the
// server, or the server itself stopped at once. Every time the database is as empty as it
// was, and the same load run again moves the whole practice. The test runs a server of its
// own, since it stops and starts it.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/pg_server.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The first value that `sql` gives on `uri` ("" when none, or when it fails).
std::string Ask(const std::string& uri, const std::string& sql) {
    const Connection conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0
               ? PQgetvalue(r.get(), 0, 0)
               : "";
}

class ServerMove : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new OwnServer();
        practice_ = new TempFolder();
        // Enough log for a load that runs a while: its COPY, index builds and ordering
        // are each long enough to be caught in the act.
        const ToolResult made =
            RunTool({"generate", *practice_ / "folder", "--log-records", "40000", "--days", "200"});
        ASSERT_EQ(made.status, 0) << made.err;
        for (const char* table : {"ProcLog", "Patient", "Account", "ProcCode", "Definition",
                                  "Provider", "FeeSchedule", "InsPlan", "Coverage"}) {
            const ToolResult rows = RunTool({"export", *practice_ / "folder", table});
            ASSERT_EQ(rows.status, 0) << rows.err;
            practice_->Write(std::string("csv/") + table + ".csv",
                             std::string(table) == "ProcLog" ? Reversed(rows.out) : rows.out);
        }
    }
    static void TearDownTestSuite() {
        delete practice_;
        delete server_;
    }

    static std::string Csv() { return *practice_ / "csv"; }

    // The rows of a CSV file after its header in the opposite order: a log out of the order
    // the report walks, which the load puts in it.
    static std::string Reversed(const std::string& csv) {
        std::vector<std::string> lines;
        for (size_t at = 0; at < csv.size();) {
            const size_t end = csv.find('\n', at);
            lines.push_back(csv.substr(at, end - at + 1));
            at = end + 1;
        }
        std::reverse(lines.begin() + 1, lines.end());
        std::string out;
        for (const std::string& line : lines) {
            out += line;
        }
        return out;
    }

    // What the database holds besides the server's own catalogs: relations and functions.
    static std::string Contents(const std::string& uri) {
        return Ask(uri,
                   "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                   "WHERE n.nspname = 'public'") +
               "/" +
               Ask(uri, "SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace");
    }

    // Waits until the load's statement on `name` begins with `statement`, asking every
    // millisecond or so over one connection; false when the load ended first.
    static bool AtStatement(BackgroundTool& load, const std::string& uri, const std::string& name,
                            const std::string& statement) {
        const Connection conn(PQconnectdb(uri.c_str()), &PQfinish);
        const std::string sql = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + name +
                                "' AND state = 'active' AND query LIKE '" + statement + "%'";
        while (Running(load.pid())) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()),
                                                            &PQclear);
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
                return false;
            }
            if (std::string(PQgetvalue(r.get(), 0, 0)) == "1") {
                return true;
            }
        }
        return false;
    }

    // Whether process `pid` runs (it may have ended and not yet been waited for).
    static bool Running(pid_t pid) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
    }

    static OwnServer* server_;
    static TempFolder* practice_;
};

OwnServer* ServerMove::server_ = nullptr;
TempFolder* ServerMove::practice_ = nullptr;

enum class Stop { Kill, EndConnection, StopServer };

struct Moment {
    const char* name;
    const char* statement;  // what the load is doing when it is stopped
    Stop stop;
};

TEST_F(ServerMove, ALoadStoppedAtAnyMomentLeavesTheDatabaseAsItWasAndRunsAgain) {
    const Moment moments[] = {
        {"killed copying the log", "COPY \"ProcLog\"", Stop::Kill},
        {"its connection ended copying the log", "COPY \"ProcLog\"", Stop::EndConnection},
        {"killed building an index", "CREATE UNIQUE INDEX", Stop::Kill},
        {"the server stopped building an index", "CREATE UNIQUE INDEX", Stop::StopServer},
        {"killed ordering the log", "CLUSTER", Stop::Kill},
        {"the server stopped ordering the log", "CLUSTER", Stop::StopServer},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::string uri = server_->NewDatabase();
        const std::string name = Ask(uri, "SELECT current_database()");
        const std::string before = Contents(uri);
        // The connections to the database but the one that asks.
        const std::string others =
            "FROM pg_stat_activity WHERE datname = '" + name + "' AND pid <> pg_backend_pid()";
        {
            BackgroundTool load({"load", uri, Csv()});
            ASSERT_TRUE(AtStatement(load, uri, name, moment.statement));
            switch (moment.stop) {
                case Stop::Kill:
                    load.Stop(SIGKILL);
                    break;
                case Stop::EndConnection:
                    Ask(uri, "SELECT count(pg_terminate_backend(pid)) " + others);
                    EXPECT_NE(load.Wait(), 0);
                    break;
                case Stop::StopServer:
                    server_->Crash();
                    EXPECT_NE(load.Wait(), 0);
                    server_->Restart();
                    break;
            }
        }
        // A killed load's connection ends a moment later on the server's side.
        ASSERT_TRUE(Eventually([&] { return Ask(uri, "SELECT count(*) " + others) == "0"; }));
        EXPECT_EQ(Contents(uri), before);

        const ToolResult again = RunTool({"load", uri, Csv()});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Ask(uri, "SELECT count(*) FROM \"ProcLog\""), "40000");
        const ToolResult check = RunTool({"check", uri});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

}  // namespace
}  // namespace daybrook::testing::tools
