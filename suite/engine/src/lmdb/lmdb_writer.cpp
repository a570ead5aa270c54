// Writes to the LMDB folder: records go in through one LMDB write transaction; every unique
// key's index gets a copy of the record in its stored form (stored_record.h), a key with
// duplicates an entry naming the primary key.
#include "lmdb_writer.h"

#include <lmdb.h>

#include <string>
#include <vector>

#include "database.h"
#include "key_codec.h"
#include "stored_record.h"

namespace qlmdb::internal {
namespace {

// The result points into `s` without copying, so the string must stay alive and unchanged until
// the LMDB call that takes it returns.
MDB_val Val(const std::string& s) {
    return MDB_val{s.size(), const_cast<char*>(s.data())};
}

// The record of `table` a stored copy holds; throws Storage for a damaged copy.
std::vector<uint8_t> ExpandOrThrow(const Table& table, const MDB_val& stored) {
    std::vector<uint8_t> record(table.recordLength);
    if (!Expand(stored.mv_data, stored.mv_size, record.data(), table.recordLength)) {
        // This second look at the copy serves the message alone: in a table of 100-byte records, a
        // length of 90 gives "has 90 bytes, not 100 bytes", and no length gives "breaks off before
        // its 100 bytes".
        const std::optional<size_t> length = ExpandedLength(stored.mv_data, stored.mv_size);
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

// One LMDB write transaction, from the constructor to Commit or the destructor; `txn_` is non-null
// while it is open. Lookups go through the same transaction as the writes, so a duplicate among
// records added earlier but not yet committed is found too.
class LmdbTransaction final : public BackendTransaction {
  public:
    explicit LmdbTransaction(std::shared_ptr<Database> db) : db_(std::move(db)) {
        CheckLmdb(db_->BeginTransaction(0, &txn_), "cannot begin writing");
    }
    ~LmdbTransaction() override {
        if (txn_ != nullptr) {
            mdb_txn_abort(txn_);
        }
    }
    LmdbTransaction(const LmdbTransaction&) = delete;
    LmdbTransaction& operator=(const LmdbTransaction&) = delete;

    void Add(const Table& table, const uint8_t* record) override {
        // Every check before the first write, so that a refused record leaves nothing behind.
        std::vector<std::string> indexKeys;
        for (const Key& key : table.keys) {
            indexKeys.push_back(IndexKeyOfRecord(table, key, record));
            // A key with duplicates needs no check: its index key ends in the primary key, so two
            // records with equal values still get separate entries.
            if (key.unique && Exists(key, indexKeys.back())) {
                ThrowDuplicate(table, key);
            }
        }
        const std::string stored = Compact(record, table.recordLength);
        for (size_t i = 0; i < table.keys.size(); ++i) {
            Put(table.keys[i], indexKeys[i], stored);
        }
    }

    // The record to replace is found by the primary key inside the new one, so a primary key can't
    // be changed here. The old record is read back because its former index entries can be worked
    // out from nothing else.
    void Replace(const Table& table, const uint8_t* record) override {
        const std::string primary = IndexKeyOfRecord(table, PrimaryKey(table), record);
        const std::vector<uint8_t> old = Stored(table, primary);
        if (old.empty()) {
            throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
        }
        std::vector<std::string> oldKeys;
        std::vector<std::string> newKeys;
        for (const Key& key : table.keys) {
            oldKeys.push_back(IndexKeyOfRecord(table, key, old.data()));
            newKeys.push_back(IndexKeyOfRecord(table, key, record));
            // An unchanged key would find the entry of the record being replaced and be refused as
            // its own duplicate, hence the comparison first.
            if (key.unique && oldKeys.back() != newKeys.back() && Exists(key, newKeys.back())) {
                ThrowDuplicate(table, key);
            }
        }
        const std::string stored = Compact(record, table.recordLength);
        for (size_t i = 0; i < table.keys.size(); ++i) {
            // An entry whose key is unchanged is overwritten in place by Put. The Put can't be
            // skipped for it, since each unique index holds a full copy that must take the new
            // contents.
            if (oldKeys[i] != newKeys[i]) {
                Erase(table.keys[i], oldKeys[i]);
            }
            Put(table.keys[i], newKeys[i], stored);
        }
    }

    // `key` must be a unique one: the lookup matches exactly `key.length` bytes, while entries of
    // a key with duplicates run on into the primary key and hold no record.
    void Delete(const Table& table, const Key& key, const uint8_t* keyValue) override {
        uint8_t encoded[kMaxIndexKey];
        EncodeKeyValue(key, keyValue, encoded);
        MDB_val k{key.length, encoded};
        MDB_val v{};
        const int rc = mdb_get(txn_, db_->Index(key), &k, &v);
        if (rc == MDB_NOTFOUND) {
            throw Error(ErrorKind::NotFound, "no such record in " + std::string(table.name));
        }
        CheckLmdb(rc, "cannot read");
        const std::vector<uint8_t> record =
            ExpandOrThrow(table, v);  // v dies with the first delete
        for (const Key& each : table.keys) {
            Erase(each, IndexKeyOfRecord(table, each, record.data()));
        }
    }

    // Records lie end to end, so with 100-byte records number 3 starts at byte 300; messages count
    // from 0. A failure leaves the earlier records in the open transaction, to be discarded by
    // ending it without Commit.
    void Load(const Table& table, const uint8_t* records, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            try {
                Add(table, records + i * table.recordLength);
            } catch (const MapFull&) {
                throw;  // for the writer's Run, as it is
            } catch (const Error& e) {
                throw Error(e.kind(), "record " + std::to_string(i) + ": " + e.what());
            }
        }
    }

    void Commit() override {
        MDB_txn* txn = txn_;
        // mdb_txn_commit frees the handle even when it fails, so it is cleared first; otherwise
        // the destructor would abort a freed transaction.
        txn_ = nullptr;
        const CommitNews::Commit news(db_->commits());
        CheckLmdb(mdb_txn_commit(txn), "cannot commit");
    }

  private:
    bool Exists(const Key& key, const std::string& indexKey) {
        MDB_val k = Val(indexKey);
        MDB_val v{};
        const int rc = mdb_get(txn_, db_->Index(key), &k, &v);
        if (rc != 0 && rc != MDB_NOTFOUND) {
            CheckLmdb(rc, "cannot read");
        }
        return rc == 0;
    }

    // `stored`: the record's stored form, for a unique key's copy.
    void Put(const Key& key, const std::string& indexKey, const std::string& stored) {
        MDB_val k = Val(indexKey);
        // A key with duplicates stores an empty value, since its index key already names the
        // primary key.
        MDB_val v{key.unique ? stored.size() : 0, const_cast<char*>(stored.data())};
        CheckLmdb(mdb_put(txn_, db_->Index(key), &k, &v, 0), "cannot write");
    }

    void Erase(const Key& key, const std::string& indexKey) {
        MDB_val k = Val(indexKey);
        CheckLmdb(mdb_del(txn_, db_->Index(key), &k, nullptr), "cannot delete");
    }

    // The stored record with this primary index key, copied; empty when none.
    std::vector<uint8_t> Stored(const Table& table, const std::string& primaryKey) {
        MDB_val k = Val(primaryKey);
        MDB_val v{};
        const int rc = mdb_get(txn_, db_->Index(PrimaryKey(table)), &k, &v);
        if (rc == MDB_NOTFOUND) {
            return {};
        }
        CheckLmdb(rc, "cannot read");
        return ExpandOrThrow(table, v);
    }

    std::shared_ptr<Database> db_;
    MDB_txn* txn_ = nullptr;
};

class LmdbWriter final : public BackendWriter {
  public:
    explicit LmdbWriter(const std::filesystem::path& folder) : db_(Database::Open(folder)) {}

    std::unique_ptr<BackendTransaction> Begin() override {
        return std::make_unique<LmdbTransaction>(db_);
    }

    // `attempt` may run several times, so it must begin its own transaction and repeat all its
    // work on each call. Errors other than a full map pass through to the caller.
    void Run(const std::function<void()>& attempt) override {
        for (;;) {
            try {
                attempt();
                return;
            } catch (const MapFull&) {
                db_->GrowMap();  // the attempt's transaction has ended
            }
        }
    }

    void Reserve(const Table& table, uint64_t records) override {
        // Each key's entry with LMDB's node header, on pages filled by half at worst; a
        // stored form is at most a fifteenth longer than its record.
        constexpr uint64_t kNodeBytes = 16;
        uint64_t perRecord = 0;
        for (const Key& key : table.keys) {
            // For 150-byte records, a unique 4-byte primary key takes 16 + 4 + 150 + 10 + 1 = 181
            // bytes and an 8-byte key with duplicates 16 + 8 + 4 = 28; 1000 records then reserve
            // 209 * 1000 * 2 = 418000.
            perRecord += kNodeBytes + key.length +
                         (key.unique ? table.recordLength + table.recordLength / 15 + 1
                                     : PrimaryKey(table).length);
        }
        db_->MakeRoom(records * perRecord * 2);
    }

    // Visits records in the order of `key`'s index, all from one read snapshot, so commits made
    // meanwhile don't show. The bytes passed to `visit` belong to a buffer freed after each call.
    void ForEach(const Table& table, const Key& key,
                 const std::function<void(RecordBytes)>& visit) const override {
        MDB_txn* txn = nullptr;
        MDB_cursor* cursor = nullptr;
        CheckLmdb(db_->BeginTransaction(MDB_RDONLY, &txn), "cannot read");
        struct Done {
            MDB_txn* txn;
            // A reference, because the cursor is still null here and is set by the open below. The
            // destructor closes it before ending its transaction, also when `visit` throws.
            MDB_cursor*& cursor;
            ~Done() {
                if (cursor != nullptr) {
                    mdb_cursor_close(cursor);
                }
                mdb_txn_abort(txn);
            }
        } done{txn, cursor};
        CheckLmdb(mdb_cursor_open(txn, db_->Index(key), &cursor), "cannot read");
        const Key& primary = PrimaryKey(table);
        MDB_val k{};
        MDB_val v{};
        for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc != MDB_NOTFOUND;
             rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
            CheckLmdb(rc, "cannot read");
            if (!key.unique) {
                // Checked before the primary key is cut from the tail, which in a shorter entry
                // would reach past its end.
                if (k.mv_size != size_t{key.length} + primary.length) {
                    throw Error(ErrorKind::Storage, "the database is damaged: an index entry of " +
                                                        std::string(table.name) + " has " +
                                                        std::to_string(k.mv_size) + " bytes");
                }
                MDB_val pk{primary.length, static_cast<uint8_t*>(k.mv_data) + key.length};
                // Replaces the entry's empty value with the record's copy from the primary index;
                // an entry whose record is missing counts as an error, not as the end.
                CheckLmdb(mdb_get(txn, db_->Index(primary), &pk, &v), "broken index");
            }
            const std::vector<uint8_t> record = ExpandOrThrow(table, v);
            visit(RecordBytes(reinterpret_cast<const std::byte*>(record.data()), record.size()));
        }
    }

    // The primary index has one entry per record, so its entry count is the answer without a scan.
    uint64_t Count(const Table& table) const override {
        MDB_txn* txn = nullptr;
        CheckLmdb(db_->BeginTransaction(MDB_RDONLY, &txn), "cannot read");
        MDB_stat stat{};
        const int rc = mdb_stat(txn, db_->Index(PrimaryKey(table)), &stat);
        // Ended before `rc` is checked, so that a throw can't leave the read transaction open.
        mdb_txn_abort(txn);
        CheckLmdb(rc, "cannot count");
        return stat.ms_entries;
    }

  private:
    std::shared_ptr<Database> db_;
};

}  // namespace

std::unique_ptr<BackendWriter> OpenLmdbWriter(const std::filesystem::path& folder) {
    return std::make_unique<LmdbWriter>(folder);
}

}  // namespace qlmdb::internal
