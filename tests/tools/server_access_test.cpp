// Only the suite's roles may connect to a practice database on a server: create takes CONNECT
// from every other role, and stat and check warn of a database that every role may reach.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "tests/support/pg_server.h"
#include "tests/support/temp_suite_home.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

using Link = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Link Connect(const std::string& uri) {
    return Link(PQconnectdb(uri.c_str()), &PQfinish);
}

// Runs SQL as the suite's role; its error message, empty when it succeeded.
std::string Sql(const std::string& uri, const std::string& sql) {
    const Link conn = Connect(uri);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? ""
                                                                   : PQerrorMessage(conn.get());
}

class ServerAccess : public ::testing::Test {
  protected:
    ServerAccess()
        : uri(NewServerDatabase()),
          database(uri.substr(14, uri.find('?') - 14)),
          role("reception" + database) {
        EXPECT_EQ(Sql(uri, "CREATE ROLE " + role + " LOGIN"), "");
    }
    ~ServerAccess() override {
        // Roles are the server's: the role goes, with what it was granted.
        Sql(uri, "REVOKE ALL ON DATABASE " + database + " FROM " + role);
        Sql(ServerDatabaseUri("postgres"), "DROP ROLE " + role);
    }

    // The URI of the practice as another role of the server.
    std::string AsOtherRole() const { return uri.substr(0, uri.find("&user=")) + "&user=" + role; }

    TempSuiteHome home;
    std::string uri;
    std::string database;
    std::string role;
};

TEST_F(ServerAccess, CreateLetsOnlyTheSuitesRoleConnect) {
    // A new database: every role may connect.
    EXPECT_EQ(PQstatus(Connect(AsOtherRole()).get()), CONNECTION_OK);
    const ToolResult created = RunTool({"create", uri});
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(created.err, "");

    const Link refused = Connect(AsOtherRole());
    EXPECT_NE(PQstatus(refused.get()), CONNECTION_OK);
    EXPECT_NE(std::string(PQerrorMessage(refused.get())).find("CONNECT privilege"),
              std::string::npos)
        << PQerrorMessage(refused.get());
    EXPECT_EQ(RunTool({"stat", uri}).err, "");

    // What a practice does for each workstation's role.
    ASSERT_EQ(Sql(uri, "GRANT CONNECT ON DATABASE " + database + " TO " + role), "");
    EXPECT_EQ(PQstatus(Connect(AsOtherRole()).get()), CONNECTION_OK);
}

TEST_F(ServerAccess, StatAndCheckWarnWhenEveryRoleMayConnect) {
    ASSERT_EQ(RunTool({"create", uri}).status, 0);
    ASSERT_EQ(Sql(uri, "GRANT CONNECT ON DATABASE " + database + " TO PUBLIC"), "");
    for (const char* command : {"stat", "check"}) {
        const ToolResult r = RunTool({command, uri});
        EXPECT_NE(
            r.err.find("warning: every role of the server may connect to the database " + database),
            std::string::npos)
            << command << ": " << r.err;
        EXPECT_NE(r.err.find("REVOKE CONNECT ON DATABASE \"" + database + "\" FROM PUBLIC"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
}  // namespace daybrook::testing::tools
