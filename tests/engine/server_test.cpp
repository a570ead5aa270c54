// What only the server backend has: what a database on the server holds, the URI's password
// refused, and the schema's SQL columns beside the records read back byte for byte.
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "engine_fixture.h"
#include "tests/support/pg_server.h"

namespace {

using daybrook::testing::engine::Backend;
using daybrook::testing::engine::EngineFixture;
using daybrook::testing::engine::Patient;
using daybrook::testing::engine::Record;

// Runs SQL on the database at `uri`; the first value of its result ("" when none).
std::string Sql(const std::string& uri, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn.get(), sql.c_str()), &PQclear);
    EXPECT_TRUE(PQresultStatus(r.get()) == PGRES_TUPLES_OK ||
                PQresultStatus(r.get()) == PGRES_COMMAND_OK)
        << PQerrorMessage(conn.get());
    return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

TEST(ServerInitDataBase, AnswersByWhatTheDatabaseHolds) {
    const std::string empty = daybrook::testing::NewServerDatabase();
    const std::string other = daybrook::testing::NewServerDatabase();
    const std::string older = daybrook::testing::NewServerDatabase();
    const std::string ready = daybrook::testing::NewServerDatabase();
    Sql(other, "CREATE TABLE invoices (n integer)");
    qlmdb::CreateDatabase(older);
    Sql(older, "UPDATE daybrook_meta SET dictionary = 99");
    qlmdb::CreateDatabase(ready);

    EXPECT_EQ(XRB_InitDataBase(empty.c_str()), XRB_INIT_NOT_FOUND);
    EXPECT_EQ(XRB_InitDataBase(other.c_str()), XRB_INIT_FOREIGN);
    EXPECT_EQ(XRB_InitDataBase(older.c_str()), XRB_INIT_VERSION);
    EXPECT_EQ(XRB_InitDataBase(daybrook::testing::ServerDatabaseUri("missing").c_str()),
              XRB_INIT_FAILED);
    EXPECT_EQ(XRB_InitDataBase(ready.c_str()), XRB_INIT_READY);
    EXPECT_THROW(qlmdb::Writer{older}, qlmdb::Error);
    try {
        qlmdb::CreateDatabase(other);
        ADD_FAILURE() << "a database holding another table was taken";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), qlmdb::ErrorKind::NotADatabase);
    }
    try {
        qlmdb::CreateDatabase(ready);
        ADD_FAILURE() << "a practice was made twice";
    } catch (const qlmdb::Error& e) {
        EXPECT_EQ(e.kind(), qlmdb::ErrorKind::Exists);
    }
}

TEST(ServerInitDataBase, RefusesAUriWithAPassword) {
    const std::string ready = daybrook::testing::NewServerDatabase();
    qlmdb::CreateDatabase(ready);
    const std::string withPassword = ready + "&password=secret";
    EXPECT_EQ(XRB_InitDataBase(withPassword.c_str()), XRB_INIT_FAILED);
    const std::string inUserPart = "postgresql://daybrook:secret@localhost/x";
    for (const std::string& uri : {withPassword, inUserPart}) {
        try {
            qlmdb::Writer writer{uri};
            ADD_FAILURE() << "connected with a password in " << uri;
        } catch (const qlmdb::Error& e) {
            EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

class ServerSchema : public EngineFixture {
  protected:
    ServerSchema() : EngineFixture(Backend::Server) {}
};

TEST_F(ServerSchema, FieldsAreTypedColumnsAndRecordsComeBackWhole) {
    Record patient = Patient(7, "M\xFCller");                      // u-umlaut in Windows-1252
    patient.Set("firstName", "J\x80");                             // the euro sign
    patient.data()[patient.Bytes().size() - 1] = std::byte{0x5A};  // a byte no field names
    Add(patient, 19);
    Record entry =
        daybrook::testing::engine::LogEntry(3, 738946, 0);  // 2024-03-01, no procedure date
    Add(entry, 52);

    EXPECT_EQ(Sql(dir.db(), "SELECT \"lastName\" || '/' || \"firstName\" FROM \"Patient\""),
              "M\xC3\xBCller/J\xE2\x82\xAC");
    EXPECT_EQ(Sql(dir.db(), "SELECT \"entryDate\" FROM \"ProcLog\""), "2024-03-01");
    EXPECT_EQ(Sql(dir.db(), "SELECT \"procDate\" IS NULL FROM \"ProcLog\""), "t");

    const XRB_SESSION s = Session();
    const XRB_FILE f = Open(s, 19);
    Record back(19);
    const int32_t id = 7;
    ASSERT_EQ(XRB_FindRec(f, 20, &id, back.data()), XRB_OK);
    EXPECT_TRUE(std::equal(back.Bytes().begin(), back.Bytes().end(), patient.Bytes().begin()));
}

}  // namespace
