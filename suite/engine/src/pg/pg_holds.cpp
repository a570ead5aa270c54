// Holds and record locks over advisory locks: a probe needs neither a write nor a
// read-write transaction, and the server drops the locks of a connection that is gone.
#include "pg_holds.h"

#include "key_codec.h"
#include "pg_news.h"
#include "pg_schema.h"
#include "pg_writer.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

bool Granted(Connection& connection, const std::string& sql) {
    Result r = connection.Query(sql);
    return std::string_view(PQgetvalue(r.get(), 0, 0)) == "t";
}

}  // namespace

ServerHold::ServerHold(const std::string& uri) : connection_(ConnectToPractice(uri)) {
    if (!Granted(*connection_, std::string("SELECT pg_try_advisory_lock(") + kHoldLock + ")")) {
        throw Error(ErrorKind::InUse, "another module uses the database");
    }
}

ServerHold::~ServerHold() {
    try {
        connection_->Run("SELECT pg_advisory_unlock_all()");
    } catch (const std::exception&) {
        // The server lets go of the hold with the connection, which closes now.
    }
}

ServerRecordLock::ServerRecordLock(const std::string& uri, const Table& table, const Key& key,
                                   const uint8_t* keyValue)
    : connection_(ConnectToPractice(uri)) {
    uint8_t encoded[kMaxIndexKey];
    EncodeKeyValue(key, keyValue, encoded);
    const std::string value = HexText(encoded, key.length);
    std::string end = KeyRangeEnd(std::string(reinterpret_cast<const char*>(encoded), key.length));
    end = HexText(reinterpret_cast<const uint8_t*>(end.data()), end.size());
    Result found = connection_->Query("SELECT _id FROM " + TableName(table) + " WHERE " +
                                          KeyColumn(key) + " >= $1 AND " + KeyColumn(key) +
                                          " < $2 ORDER BY " + KeyColumn(key) + " LIMIT 1",
                                      {value, end});
    if (PQntuples(found.get()) == 0) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
    const std::string id = PQgetvalue(found.get(), 0, 0);
    if (!Granted(*connection_,
                 "SELECT pg_try_advisory_lock(" + std::to_string(table.number) + ", " + id + ")")) {
        throw Error(ErrorKind::Busy, "the record is locked already");
    }
    Tell();
}

ServerRecordLock::~ServerRecordLock() {
    try {
        connection_->Run("SELECT pg_advisory_unlock_all()");
        Tell();
    } catch (const std::exception&) {
        // The server lets go of the lock with the connection, which closes now.
    }
}

// Readers drop what they read ahead: those of this process at once, the others when the
// notification reaches them.
void ServerRecordLock::Tell() {
    connection_->Run(std::string("NOTIFY ") + kNewsChannel + ", '" + kLockNews + "'");
    TellLocalNews();
}

}  // namespace qlmdb::internal::pg
