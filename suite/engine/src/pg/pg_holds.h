// The other modules' database hold and record locks on the server: advisory locks of a
// connection of their own, which vanish when it closes or its process dies.
#ifndef QLMDB_PG_HOLDS_H
#define QLMDB_PG_HOLDS_H

#include <cstdint>
#include <memory>
#include <string>

#include "backend.h"
#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

// Holds the practice at `uri` exclusively while the object lives. Throws Error:
// NotADatabase, WrongVersion, InUse (a session is in access mode 1 or 2, or another hold
// exists), Storage.
class ServerHold final : public Held {
  public:
    explicit ServerHold(const std::string& uri);
    // Lets go at once: the server would end its side of the connection a moment later.
    ~ServerHold() override;
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

  private:
    std::unique_ptr<Connection> connection_;
};

// Locks the record whose key `key` equals `keyValue` (record layout) while the object lives,
// and tells every reader when it takes and lets go of it. Throws Error: NotADatabase,
// WrongVersion, NotFound, Busy, Storage.
class ServerRecordLock final : public Held {
  public:
    ServerRecordLock(const std::string& uri, const Table& table, const Key& key,
                     const uint8_t* keyValue);
    ~ServerRecordLock() override;
    ServerRecordLock(const ServerRecordLock&) = delete;
    ServerRecordLock& operator=(const ServerRecordLock&) = delete;

  private:
    void Tell();
    std::unique_ptr<Connection> connection_;
};

}  // namespace qlmdb::internal::pg

#endif
