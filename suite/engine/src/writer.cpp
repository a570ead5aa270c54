// The writer interface: records go in through one LMDB write transaction; every unique key's
// index gets a copy of the record in its stored form (stored_record.h), a key with duplicates
// an entry naming the primary key.
#include "qlmdb/writer.h"

#include <lmdb.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "key_codec.h"
#include "pg_connection.h"
#include "pg_writer.h"
#include "stored_record.h"

namespace qlmdb {
namespace {

using internal::CheckLmdb;
using internal::IndexKeyOfRecord;

// Wraps the string's bytes without copying them, so the string must outlive the LMDB call. The
// const_cast is there because MDB_val holds a plain void pointer; LMDB only reads the keys and
// values passed in this way.
MDB_val Val(const std::string& s) {
    return MDB_val{s.size(), const_cast<char*>(s.data())};
}

const Table& TableOrThrow(int16_t tableNo) {
    const Table* table = TableByNumber(tableNo);
    if (table == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no table " + std::to_string(tableNo));
    }
    return *table;
}

// This length check is what lets the code after it read table.recordLength bytes through a bare
// pointer. The pointer still refers to the caller's bytes.
const uint8_t* RecordOrThrow(const Table& table, RecordBytes record) {
    if (record.size() != table.recordLength) {
        throw Error(ErrorKind::BadRecord, std::string(table.name) + " records have " +
                                              std::to_string(table.recordLength) + " bytes, not " +
                                              std::to_string(record.size()));
    }
    return reinterpret_cast<const uint8_t*>(record.data());
}

// The record of `table` a stored copy holds; throws Storage for a damaged copy.
std::vector<uint8_t> ExpandOrThrow(const Table& table, const MDB_val& stored) {
    std::vector<uint8_t> record(table.recordLength);
    if (!internal::Expand(stored.mv_data, stored.mv_size, record.data(), table.recordLength)) {
        // Expand says only yes or no, so the form is measured again for the message: a length
        // means whole tokens that did not make this table's record, none means the form stops
        // inside a token.
        const std::optional<size_t> length =
            internal::ExpandedLength(stored.mv_data, stored.mv_size);
        throw Error(ErrorKind::Storage,
                    "the database is damaged: a record of " + std::string(table.name) +
                        (length ? " has " + std::to_string(*length) + " bytes, not "
                                : " breaks off before its ") +
                        std::to_string(table.recordLength) + (length ? "" : " bytes"));
    }
    record.resize(table.recordLength);
    return record;
}

[[noreturn]] void ThrowDuplicate(const Table& table, const Key& key) {
    throw Error(ErrorKind::DuplicateKey, "duplicate value of key " + std::to_string(key.number) +
                                             " in " + std::string(table.name));
}

}  // namespace

// Begin fills in either `db` and `txn` or `server`. The methods below use LMDB alone, so
// Transaction's methods turn to `server` first and return before reaching them.
struct Transaction::State {
    std::shared_ptr<Database> db;
    MDB_txn* txn = nullptr;
    std::unique_ptr<internal::pg::ServerTransaction> server;  // instead of txn on a server

    bool Exists(const Key& key, const std::string& indexKey) {
        MDB_val k = Val(indexKey);
        MDB_val v{};
        const int rc = mdb_get(txn, db->Index(key), &k, &v);
        // MDB_NOTFOUND is an ordinary answer here; other failures must not pass for a free key.
        if (rc != 0 && rc != MDB_NOTFOUND) {
            CheckLmdb(rc, "cannot read");
        }
        return rc == 0;
    }

    // `stored`: the record's stored form, for a unique key's copy.
    void Put(const Key& key, const std::string& indexKey, const std::string& stored) {
        MDB_val k = Val(indexKey);
        // An entry of a key with duplicates has an empty value: its index key already ends with
        // the primary key, which is how ForEach gets back to the record.
        MDB_val v{key.unique ? stored.size() : 0, const_cast<char*>(stored.data())};
        // With no flags, mdb_put overwrites an entry that is already there. Replace needs that for
        // keys that stay the same, and Add has to look for duplicates itself beforehand.
        CheckLmdb(mdb_put(txn, db->Index(key), &k, &v, 0), "cannot write");
    }

    void Erase(const Key& key, const std::string& indexKey) {
        MDB_val k = Val(indexKey);
        CheckLmdb(mdb_del(txn, db->Index(key), &k, nullptr), "cannot delete");
    }

    // The stored record with this primary index key, copied; empty when none.
    std::vector<uint8_t> Stored(const Table& table, const std::string& primaryKey) {
        MDB_val k = Val(primaryKey);
        MDB_val v{};
        const int rc = mdb_get(txn, db->Index(PrimaryKey(table)), &k, &v);
        // The empty vector stands for "not found", which Replace tests with empty(); a record that
        // is found expands to table.recordLength bytes.
        if (rc == MDB_NOTFOUND) {
            return {};
        }
        CheckLmdb(rc, "cannot read");
        return ExpandOrThrow(table, v);
    }
};

Transaction::Transaction(std::unique_ptr<State> state) : state_(std::move(state)) {}
Transaction::Transaction(Transaction&&) noexcept = default;

// Ends a transaction that was never committed, also while an exception unwinds. `state_` is null
// after a move, and `txn` is null after Commit or on a server.
Transaction::~Transaction() {
    if (state_ && state_->txn != nullptr) {
        mdb_txn_abort(state_->txn);
    }
}

void Transaction::Add(int16_t tableNo, RecordBytes bytes) {
    const Table& table = TableOrThrow(tableNo);
    const uint8_t* record = RecordOrThrow(table, bytes);
    if (state_->server) {
        state_->server->Add(table, record);
        return;
    }
    // Every check before the first write, so that a refused record leaves nothing behind.
    std::vector<std::string> indexKeys;
    // Index keys are kept in the order of table.keys, so that the write loop below can pair them
    // by position without encoding them again.
    for (const Key& key : table.keys) {
        indexKeys.push_back(IndexKeyOfRecord(table, key, record));
        if (key.unique && state_->Exists(key, indexKeys.back())) {
            ThrowDuplicate(table, key);
        }
    }
    // Compacted once, as every unique key's index stores the same bytes.
    const std::string stored = internal::Compact(record, table.recordLength);
    for (size_t i = 0; i < table.keys.size(); ++i) {
        state_->Put(table.keys[i], indexKeys[i], stored);
    }
}

void Transaction::Replace(int16_t tableNo, RecordBytes bytes) {
    const Table& table = TableOrThrow(tableNo);
    const uint8_t* record = RecordOrThrow(table, bytes);
    if (state_->server) {
        state_->server->Replace(table, record);
        return;
    }
    // The new record's own primary key finds the old record. Replace therefore cannot change a
    // primary key: a record with a new one ends in NotFound.
    const std::string primary = IndexKeyOfRecord(table, PrimaryKey(table), record);
    const std::vector<uint8_t> old = state_->Stored(table, primary);
    if (old.empty()) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
    std::vector<std::string> oldKeys;
    std::vector<std::string> newKeys;
    for (const Key& key : table.keys) {
        oldKeys.push_back(IndexKeyOfRecord(table, key, old.data()));
        newKeys.push_back(IndexKeyOfRecord(table, key, record));
        // A unique key is looked up only when its value changes; an unchanged one would find the
        // record being replaced and be refused as its own duplicate.
        if (key.unique && oldKeys.back() != newKeys.back() && state_->Exists(key, newKeys.back())) {
            ThrowDuplicate(table, key);
        }
    }
    const std::string stored = internal::Compact(record, table.recordLength);
    for (size_t i = 0; i < table.keys.size(); ++i) {
        // Only a changed key leaves an old entry to erase, but every key is put again, because
        // each unique index holds a full copy that has to show the new contents.
        if (oldKeys[i] != newKeys[i]) {
            state_->Erase(table.keys[i], oldKeys[i]);
        }
        state_->Put(table.keys[i], newKeys[i], stored);
    }
}

void Transaction::Delete(int16_t keyNo, RecordBytes keyValue) {
    const Key* key = KeyByNumber(keyNo);
    // Any unique key will do, not just the primary one. A key with duplicates is refused, since
    // its value could name several records.
    if (key == nullptr || !key->unique) {
        throw Error(ErrorKind::UnknownTable, "no unique key " + std::to_string(keyNo));
    }
    const Table& table = *TableForNumber(keyNo);
    if (keyValue.size() != key->length) {
        throw Error(ErrorKind::BadRecord, "key " + std::to_string(keyNo) + " values have " +
                                              std::to_string(key->length) + " bytes");
    }
    if (state_->server) {
        state_->server->Delete(table, *key, reinterpret_cast<const uint8_t*>(keyValue.data()));
        return;
    }
    uint8_t encoded[internal::kMaxIndexKey];
    internal::EncodeKeyValue(*key, reinterpret_cast<const uint8_t*>(keyValue.data()), encoded);
    // A unique index's key is the encoded value alone, key->length bytes, with no primary key
    // after it.
    MDB_val k{key->length, encoded};
    MDB_val v{};
    const int rc = mdb_get(state_->txn, state_->db->Index(*key), &k, &v);
    if (rc == MDB_NOTFOUND) {
        throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
    }
    CheckLmdb(rc, "cannot read");
    const std::vector<uint8_t> record = ExpandOrThrow(table, v);  // v dies with the first delete
    // The caller gave one key's value, but every index has an entry for the record, so the others'
    // index keys are built from the expanded copy. The entry it was found by goes in this loop
    // too.
    for (const Key& each : table.keys) {
        state_->Erase(each, IndexKeyOfRecord(table, each, record.data()));
    }
}

void Transaction::Commit() {
    if (state_->server) {
        state_->server->Commit();
        return;
    }
    MDB_txn* txn = state_->txn;
    // Cleared before the commit because mdb_txn_commit frees the handle even when it fails; the
    // destructor would otherwise abort a freed transaction.
    state_->txn = nullptr;
    // Lives to the end of the function, so it is constructed before the commit and destroyed after
    // it, also when CheckLmdb throws.
    const internal::CommitNews::Commit news(state_->db->commits());
    CheckLmdb(mdb_txn_commit(txn), "cannot commit");
}

bool IsServerUri(std::string_view path) {
    return internal::pg::IsServerUri(path);
}

void CreateDatabase(const std::filesystem::path& folder) {
    if (internal::pg::IsServerUri(folder.string())) {
        internal::pg::CreateSchema(folder.string());
    } else {
        Database::Create(folder);
    }
}

// Sets either `server_` or `db_`, and the other methods test these to choose their path. A server
// URI comes in through the same argument as a folder.
Writer::Writer(const std::filesystem::path& folder) {
    if (internal::pg::IsServerUri(folder.string())) {
        uri_ = folder.string();
        server_ = internal::pg::ConnectToPractice(uri_);
    } else {
        db_ = Database::Open(folder);
    }
}
Writer::~Writer() = default;

Transaction Writer::Begin() {
    auto state = std::make_unique<Transaction::State>();
    if (server_) {
        // Writing has a connection of its own, opened at the first Begin and kept for later ones;
        // ForEach and Count read over `server_`.
        if (!serverWrites_) {
            serverWrites_ = internal::pg::ConnectToPractice(uri_);
        }
        state->server = std::make_unique<internal::pg::ServerTransaction>(serverWrites_);
        return Transaction(std::move(state));
    }
    state->db = db_;
    CheckLmdb(db_->BeginTransaction(0, &state->txn), "cannot begin writing");
    return Transaction(std::move(state));
}

// Runs `body` in a fresh transaction and commits it. When the map is full, unwinding destroys `t`
// and so aborts its writes before the handler grows the map, as LMDB allows resizing only with no
// transaction open. The body then runs again from the start, so it must bear being repeated. Other
// errors end the transaction and go to the caller.
void Writer::Write(const std::function<void(Transaction&)>& body) {
    for (;;) {
        try {
            Transaction t = Begin();
            body(t);
            t.Commit();
            return;
        } catch (const internal::MapFull&) {
            db_->GrowMap();  // the transaction has ended
        }
    }
}

void Writer::Reserve(int16_t tableNo, uint64_t records) {
    const Table& table = TableOrThrow(tableNo);
    if (!db_) {
        return;  // a server's database grows by itself
    }
    // Each key's entry with LMDB's node header, on pages filled by half at worst; a stored
    // form is at most a fifteenth longer than its record.
    constexpr uint64_t kNodeBytes = 16;
    // For example, 150-byte records with a unique 8-byte primary key and a 30-byte key with
    // duplicates: 16 + 8 + 150 + 10 + 1 = 185 and 16 + 30 + 8 = 54, together 239, so 478 bytes are
    // asked for per record.
    uint64_t perRecord = 0;
    for (const Key& key : table.keys) {
        perRecord += kNodeBytes + key.length +
                     (key.unique ? table.recordLength + table.recordLength / 15 + 1
                                 : PrimaryKey(table).length);
    }
    db_->MakeRoom(records * perRecord * 2);
}

// Commits a transaction for this one record. For many records, Write or BulkLoad shares one commit
// among them.
void Writer::Add(int16_t tableNo, RecordBytes record) {
    Write([&](Transaction& t) { t.Add(tableNo, record); });
}

void Writer::Replace(int16_t tableNo, RecordBytes record) {
    Write([&](Transaction& t) { t.Replace(tableNo, record); });
}

void Writer::Delete(int16_t keyNo, RecordBytes keyValue) {
    Write([&](Transaction& t) { t.Delete(keyNo, keyValue); });
}

// All records go in through one transaction, so a single refused record undoes the whole load. An
// empty span passes the length check and adds nothing.
void Writer::BulkLoad(int16_t tableNo, RecordBytes records) {
    const Table& table = TableOrThrow(tableNo);
    if (records.size() % table.recordLength != 0) {
        throw Error(ErrorKind::BadRecord,
                    "not a whole number of " + std::string(table.name) + " records");
    }
    const size_t count = records.size() / table.recordLength;
    Write([&](Transaction& t) {
        if (t.state_->server) {
            t.state_->server->Load(table, reinterpret_cast<const uint8_t*>(records.data()), count);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            try {
                t.Add(tableNo, records.subspan(i * table.recordLength, table.recordLength));
            } catch (const internal::MapFull&) {
                // Wrapped in a plain Error below, it would miss Write's handler, and the map would
                // not grow.
                throw;  // for Write, as it is
            } catch (const Error& e) {
                // Keeps the kind, so callers can still tell a duplicate from other errors, and
                // puts the record's position in front, counted from 0.
                throw Error(e.kind(), "record " + std::to_string(i) + ": " + e.what());
            }
        }
    });
}

// Takes a table's number, which walks its primary key, or the number of a key. The bytes given to
// `visit` last only for that call, so a visitor that keeps them must copy them.
void Writer::ForEach(int16_t keyNo, const std::function<void(RecordBytes)>& visit) const {
    const Table* table = TableForNumber(keyNo);
    const Key* key =
        table != nullptr && table->number == keyNo ? &PrimaryKey(*table) : KeyByNumber(keyNo);
    if (key == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no key " + std::to_string(keyNo));
    }
    if (server_) {
        internal::pg::ForEachRecord(*server_, *table, *key, visit);
        return;
    }
    MDB_txn* txn = nullptr;
    MDB_cursor* cursor = nullptr;
    CheckLmdb(db_->BeginTransaction(MDB_RDONLY, &txn), "cannot read");
    // Ends the read on every way out, including a throwing visitor. It holds the cursor by
    // reference because mdb_cursor_open sets it only later, and it closes the cursor before its
    // transaction ends.
    struct Done {
        MDB_txn* txn;
        MDB_cursor*& cursor;
        ~Done() {
            if (cursor != nullptr) {
                mdb_cursor_close(cursor);
            }
            mdb_txn_abort(txn);
        }
    } done{txn, cursor};
    CheckLmdb(mdb_cursor_open(txn, db_->Index(*key), &cursor), "cannot read");
    const Key& primary = PrimaryKey(*table);
    MDB_val k{};
    MDB_val v{};
    for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc != MDB_NOTFOUND;
         rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
        CheckLmdb(rc, "cannot read");
        if (!key->unique) {
            // Such an entry is the key followed by the primary key. With lengths of 30 and 8 it
            // must have 38 bytes, and the primary key starts at offset 30; another size would make
            // the lookup read the wrong bytes.
            if (k.mv_size != size_t{key->length} + primary.length) {
                throw Error(ErrorKind::Storage, "the database is damaged: an index entry of " +
                                                    std::string(table->name) + " has " +
                                                    std::to_string(k.mv_size) + " bytes");
            }
            MDB_val pk{primary.length, static_cast<uint8_t*>(k.mv_data) + key->length};
            CheckLmdb(mdb_get(txn, db_->Index(primary), &pk, &v), "broken index");
        }
        const std::vector<uint8_t> record = ExpandOrThrow(*table, v);
        visit(RecordBytes(reinterpret_cast<const std::byte*>(record.data()), record.size()));
    }
}

uint64_t Writer::Count(int16_t tableNo) const {
    const Table& table = TableOrThrow(tableNo);
    if (server_) {
        return internal::pg::CountRecords(*server_, table);
    }
    MDB_txn* txn = nullptr;
    CheckLmdb(db_->BeginTransaction(MDB_RDONLY, &txn), "cannot read");
    MDB_stat stat{};
    // Every record has exactly one entry in the primary index, so the index's entry count is the
    // answer and no walk is needed.
    const int rc = mdb_stat(txn, db_->Index(PrimaryKey(table)), &stat);
    // Ended before `rc` is checked, as CheckLmdb may throw and nothing else would end the
    // transaction.
    mdb_txn_abort(txn);
    CheckLmdb(rc, "cannot count");
    return stat.ms_entries;
}

}  // namespace qlmdb
