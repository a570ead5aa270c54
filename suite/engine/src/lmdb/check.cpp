// The consistency check: each index walked with a cursor of one read transaction, each entry
// looked up where it should lead, and each record looked up under every key of its table.
// Copies are compared in their stored form, which is the same for the same record.
#include "lmdb_check.h"

#include <lmdb.h>

#include <cstring>
#include <optional>
#include <vector>

#include "damage_guard.h"
#include "database.h"
#include "key_codec.h"
#include "qlmdb/dictionary.h"
#include "stored_record.h"

namespace qlmdb {
namespace {

using internal::IndexKeyOfRecord;

// An index key as hex digits, cut after 24 bytes: enough to find it, never a whole text.
std::string Hex(const MDB_val& v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(v.mv_data);
    const size_t shown = v.mv_size < 24 ? v.mv_size : 24;
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return v.mv_size > shown ? text + "..." : text;
}

bool Same(const MDB_val& v, const std::string& bytes) {
    return v.mv_size == bytes.size() && std::memcmp(v.mv_data, bytes.data(), bytes.size()) == 0;
}

MDB_val Val(const std::string& s) {
    return MDB_val{s.size(), const_cast<char*>(s.data())};
}

class Checker {
  public:
    Checker(Database& db, const std::function<void(const std::string&)>& finding,
            CheckTotals& totals)
        : db_(db), finding_(finding), totals_(totals) {
        Begin();
    }
    ~Checker() { mdb_txn_abort(txn_); }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void Primary(const Table& table) {
        const Key& primary = PrimaryKey(table);
        Walk(table, primary, [&](const MDB_val& k, const MDB_val& v) {
            if (!WholeRecord(table, primary, k, v) || !Leads(table, primary, k)) {
                return;
            }
            ++totals_.records;
            for (const Key& key : table.keys) {
                if (&key == &primary) {
                    continue;
                }
                MDB_val found{};
                const std::string indexKey = IndexKeyOfRecord(table, key, record_.data());
                MDB_val ik = Val(indexKey);
                const int rc = mdb_get(txn_, db_.Index(key), &ik, &found);
                if (rc == MDB_NOTFOUND) {
                    Say(table, primary, k,
                        "key " + std::to_string(key.number) + " does not reach the record");
                } else if (rc != 0) {
                    Say(table, key, ik, std::string("cannot be read: ") + mdb_strerror(rc));
                    failed_ = true;
                } else if (key.unique && (found.mv_size != v.mv_size ||
                                          std::memcmp(found.mv_data, v.mv_data, v.mv_size) != 0)) {
                    Say(table, primary, k,
                        "key " + std::to_string(key.number) +
                            " holds another record under its value");
                }
            }
        });
    }

    void Secondary(const Table& table, const Key& key) {
        const Key& primary = PrimaryKey(table);
        Walk(table, key, [&](const MDB_val& k, const MDB_val& v) {
            MDB_val primaryKey{};
            if (key.unique) {
                if (!WholeRecord(table, key, k, v) || !Leads(table, key, k)) {
                    return;
                }
                const std::string own = IndexKeyOfRecord(table, primary, record_.data());
                primaryKey = Val(own);
                MDB_val stored{};
                if (Stored(table, key, k, primaryKey, stored) &&
                    (stored.mv_size != v.mv_size ||
                     std::memcmp(stored.mv_data, v.mv_data, v.mv_size) != 0)) {
                    Say(table, key, k, "its copy differs from the table's record");
                }
                return;
            }
            if (k.mv_size != size_t{key.length} + primary.length || v.mv_size != 0) {
                Say(table, key, k,
                    "an entry of " + std::to_string(k.mv_size) + "+" + std::to_string(v.mv_size) +
                        " bytes, not " + std::to_string(key.length + primary.length) + "+0");
                return;
            }
            primaryKey = MDB_val{primary.length, static_cast<uint8_t*>(k.mv_data) + key.length};
            MDB_val stored{};
            if (Stored(table, key, k, primaryKey, stored) && Expanded(table, stored) &&
                !Same(k, IndexKeyOfRecord(table, key, record_.data()))) {
                Say(table, key, k, "does not match the record it names");
            }
        });
    }

  private:
    template <typename Each>
    void Walk(const Table& table, const Key& key, Each each) {
        MDB_cursor* cursor = nullptr;
        int rc = mdb_cursor_open(txn_, db_.Index(key), &cursor);
        MDB_val k{};
        MDB_val v{};
        said_ = 0;
        failed_ = false;
        uint64_t walked = 0;
        const uint64_t most = MostEntries();
        if (rc == 0) {
            for (rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == 0 && !failed_;
                 rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
                if (++walked > most) {
                    Say(table, key, k, "more entries than the file can hold: its pages loop");
                    failed_ = true;
                    break;
                }
                ++totals_.entries;
                each(k, v);
            }
            mdb_cursor_close(cursor);
        }
        if (said_ > kSaidPerIndex) {
            finding_(std::string(table.name) + " key " + std::to_string(key.number) + ": " +
                     std::to_string(said_ - kSaidPerIndex) + " more findings");
        }
        if (rc != 0 && rc != MDB_NOTFOUND && !failed_) {
            Say(table, key, MDB_val{0, nullptr},
                std::string("the index cannot be walked: ") + mdb_strerror(rc));
            failed_ = true;
        }
        if (failed_) {
            // A transaction that met an error refuses every later read: the other indexes
            // are walked in a new one.
            mdb_txn_abort(txn_);
            Begin();
        }
    }

    // Entries of at least 8 bytes each on every page of the file: more means a loop.
    uint64_t MostEntries() const {
        MDB_envinfo info{};
        MDB_stat stat{};
        mdb_env_info(db_.env(), &info);
        mdb_env_stat(db_.env(), &stat);
        return (uint64_t{info.me_last_pgno} + 1) * (stat.ms_psize / 8);
    }

    void Begin() { internal::CheckLmdb(db_.BeginTransaction(MDB_RDONLY, &txn_), "cannot read"); }

    // Whether `v` is the stored form of a record of the table, expanded into record_.
    bool Expanded(const Table& table, const MDB_val& v) {
        record_.resize(table.recordLength);
        return internal::Expand(v.mv_data, v.mv_size, record_.data(), table.recordLength);
    }

    // Whether the stored copy `v` holds a whole record of the table: then it is in record_.
    bool WholeRecord(const Table& table, const Key& key, const MDB_val& k, const MDB_val& v) {
        if (Expanded(table, v)) {
            return true;
        }
        const std::optional<size_t> length = internal::ExpandedLength(v.mv_data, v.mv_size);
        Say(table, key, k,
            length ? "a record of " + std::to_string(*length) + " bytes, not " +
                         std::to_string(table.recordLength)
                   : std::string("a record that breaks off inside its stored form"));
        return false;
    }

    // Whether the index key is the one the record in record_ has under `key`.
    bool Leads(const Table& table, const Key& key, const MDB_val& k) {
        if (Same(k, IndexKeyOfRecord(table, key, record_.data()))) {
            return true;
        }
        Say(table, key, k, "does not match the record it holds");
        return false;
    }

    // The table's record under `primaryKey`, for the entry `k` of `key` that names it.
    bool Stored(const Table& table, const Key& key, const MDB_val& k, MDB_val primaryKey,
                MDB_val& stored) {
        const int rc = mdb_get(txn_, db_.Index(PrimaryKey(table)), &primaryKey, &stored);
        if (rc == 0) {
            return true;
        }
        failed_ = rc != MDB_NOTFOUND;
        Say(table, key, k,
            rc == MDB_NOTFOUND ? std::string("names no record of the table")
                               : std::string("its record cannot be read: ") + mdb_strerror(rc));
        return false;
    }

    void Say(const Table& table, const Key& key, const MDB_val& at, const std::string& what) {
        ++totals_.findings;
        if (++said_ > kSaidPerIndex) {
            return;
        }
        finding_(std::string(table.name) + " key " + std::to_string(key.number) +
                 (at.mv_size != 0 ? " at " + Hex(at) : std::string()) + ": " + what);
    }

    Database& db_;
    MDB_txn* txn_ = nullptr;
    std::vector<uint8_t> record_;  // the record a copy held, expanded
    // Findings shown per index; the rest are counted.
    static constexpr uint64_t kSaidPerIndex = 20;
    uint64_t said_ = 0;    // findings of the index being walked
    bool failed_ = false;  // a read of this transaction failed: the walk of the index ends
    const std::function<void(const std::string&)>& finding_;
    CheckTotals& totals_;
};

}  // namespace

namespace internal {

CheckTotals CheckFolder(const std::filesystem::path& folder,
                        const std::function<void(const std::string&)>& finding,
                        const std::function<void(const std::string&)>& walking) {
    const internal::CheckRunning running;  // the caller says where a damaged page ended it
    const std::shared_ptr<Database> db = Database::Open(folder);
    CheckTotals totals;
    Checker checker(*db, finding, totals);
    for (const Table& table : Tables()) {
        for (const Key& key : table.keys) {
            walking(std::string(table.name) + " key " + std::to_string(key.number));
            if (&key == &PrimaryKey(table)) {
                checker.Primary(table);
            } else {
                checker.Secondary(table, key);
            }
        }
    }
    return totals;
}

}  // namespace internal
}  // namespace qlmdb
