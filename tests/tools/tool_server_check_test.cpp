// daybrook-db check on a server practice: a sound one is consistent, and each change made
// behind the engine's back by SQL is found and named by table, row and key or column.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "tests/support/pg_server.h"
#include "tool_process.h"

namespace daybrook::testing::tools {
namespace {

// Opens a connection of its own for this one statement. The result is declared after the
// connection and so is cleared before the connection is closed. A failed connection also ends in
// the assertion below, because libpq reports a null result as a fatal error.
void RunSql(const std::string& uri, const std::string& sql) {
    const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    const std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()),
                                                          &PQclear);
    // Only a statement that returns no rows passes: a SELECT would give PGRES_TUPLES_OK. An UPDATE
    // that matches no row passes too, and shows up only when the later check finds nothing. A
    // failure here returns from this function alone, and the calling test runs on.
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());
}

// One case: name becomes part of the test's name, so it keeps to letters, digits and underscores.
struct Change {
    const char* name;
    const char* sql;
    const char* finding;
};

class ServerCheck : public ::testing::TestWithParam<Change> {};

// Each case gets a new database, so no change carries over to the next. The check before the
// change ties what the second check finds to the SQL.
TEST_P(ServerCheck, FindsWhatSqlChangedBehindTheEngine) {
    const std::string uri = NewServerDatabase();
    // The cases address rows by _id, up to 7 in ProcLog, so the generated tables must hold those
    // rows.
    const ToolResult made = RunTool({"generate", uri, "--log-records", "600", "--days", "20"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolResult sound = RunTool({"check", uri});
    ASSERT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_NE(sound.out.find(": consistent"), std::string::npos) << sound.out;

    RunSql(uri, GetParam().sql);
    const ToolResult found = RunTool({"check", uri});
    EXPECT_EQ(found.status, 1);
    // Matched as a part of the output, so a case can stop before text that varies: "Account _id 2:
    // _raw holds" leaves out what follows.
    EXPECT_NE(found.out.find(GetParam().finding), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("1 inconsistencies"), std::string::npos) << found.out;
    EXPECT_NE(found.err.find("is inconsistent"), std::string::npos) << found.err;
}

// A patient's last name begins at byte 10 of its record; key 60 of the log is its entry
// date and id.
INSTANTIATE_TEST_SUITE_P(
    Changes, ServerCheck,
    ::testing::Values(Change{"a_byte_of_raw",
                             "UPDATE \"Patient\" SET _raw = set_byte(_raw, 10, 35) WHERE _id = 3",
                             "Patient _id 3: column \"lastName\" does not match _raw"},
                      Change{"a_typed_column",
                             "UPDATE \"ProcLog\" SET \"patientId\" = -1 WHERE _id = 5",
                             "ProcLog _id 5: column \"patientId\" does not match _raw"},
                      Change{"a_key_column",
                             "UPDATE \"ProcLog\" SET _k60 = '\\x00'::bytea WHERE _id = 7",
                             "ProcLog _id 7: key 60 does not reach the record"},
                      Change{"a_record_longer_than_its_table",
                             "UPDATE \"Account\" SET _raw = _raw || '\\x01'::bytea || "
                             "decode(repeat('00', 2000), 'hex') WHERE _id = 2",
                             "Account _id 2: _raw holds"},
                      Change{"an_index_dropped", "DROP INDEX \"Patient_k20\"",
                             "Patient key 20 has no valid unique index"},
                      Change{"the_primary_key_dropped",
                             "ALTER TABLE \"Account\" DROP CONSTRAINT \"Account_pkey\"",
                             "Account has no valid primary key of _id"}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace daybrook::testing::tools
