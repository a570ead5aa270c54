// The conversion of layout-1 folders: their primary indexes walked through LMDB itself (the
// Database class opens only this layout), each record added through the writer.
#include "qlmdb/convert.h"

#include <lmdb.h>

#include <cstring>
#include <string>
#include <string_view>

#include "database.h"
#include "folder_trust.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/error.h"
#include "qlmdb/writer.h"

namespace qlmdb {
namespace {

// A read-only environment of a layout-1 folder and one read transaction over it.
class OldFolder {
  public:
    // Leaves the object holding an open snapshot only if the folder carries the right format
    // stamp, the current dictionary version and no layout stamp; otherwise it throws.
    explicit OldFolder(const std::filesystem::path& folder) : folder_(folder) {
        // Checked before LMDB is involved, so a folder without data.mdb is reported as
        // NotADatabase and not as a Storage failure.
        if (!Database::HasDatabaseFile(folder)) {
            throw Error(ErrorKind::NotADatabase, folder.string() + " holds no practice database");
        }
        internal::CheckPracticeFolder(folder);
        internal::CheckLmdb(mdb_env_create(&env_), "cannot make an environment");
        try {
            const uintmax_t bytes = std::filesystem::file_size(folder / "data.mdb");
            // The map must span the whole file; the extra megabyte is margin. A 5 MiB file asks
            // for 6 MiB.
            mdb_env_set_mapsize(env_, static_cast<size_t>(bytes + (uintmax_t{1} << 20)));
            mdb_env_set_maxdbs(env_, 64);
            internal::CheckLmdb(mdb_env_open(env_, folder.c_str(), MDB_RDONLY | MDB_NOTLS, 0),
                                "cannot open " + folder.string());
            internal::CheckLmdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn_), "cannot read");
            MDB_dbi meta;
            // The order matters: meta is a valid handle for Stamp only once the open has
            // succeeded.
            if (mdb_dbi_open(txn_, "meta", 0, &meta) != 0 ||
                Stamp(meta, "format") != std::string(internal::kFolderFormat)) {
                throw Error(ErrorKind::NotADatabase, folder.string() + " holds another database");
            }
            uint32_t version = 0;
            const std::string stamp = Stamp(meta, "dictionary");
            // A missing stamp, or one of another size, leaves version at 0, which then goes
            // through the same comparison below.
            if (stamp.size() == sizeof version) {
                std::memcpy(&version, stamp.data(), sizeof version);
            }
            // Layout 1 is known by the absence of a layout stamp. A folder made by
            // Database::Create carries one, so it is refused here.
            if (version != kDictionaryVersion || !Stamp(meta, "layout").empty()) {
                throw Error(ErrorKind::WrongVersion,
                            folder.string() +
                                " holds no database of stored layout 1 and dictionary "
                                "version " +
                                std::to_string(kDictionaryVersion));
            }
        } catch (...) {
            // The destructor does not run when a constructor throws, so the environment and any
            // transaction are released by hand.
            Close();
            throw;
        }
    }
    ~OldFolder() { Close(); }
    OldFolder(const OldFolder&) = delete;
    OldFolder& operator=(const OldFolder&) = delete;

    // The number of records of the table.
    uint64_t Count(const Table& table) {
        // LMDB keeps the entry count with the index, so no record is read for it.
        MDB_stat stat{};
        internal::CheckLmdb(mdb_stat(txn_, Primary(table), &stat), "cannot count");
        return stat.ms_entries;
    }

    // Calls `each` with every record of the table's primary index, in key order; returns
    // how many.
    template <typename Each>
    uint64_t ForEach(const Table& table, Each each) {
        const MDB_dbi dbi = Primary(table);
        MDB_cursor* cursor = nullptr;
        internal::CheckLmdb(mdb_cursor_open(txn_, dbi, &cursor), "cannot read");
        uint64_t count = 0;
        MDB_val k{};
        MDB_val v{};
        // An empty index gives MDB_NOTFOUND at once: the loop is skipped and the count is 0.
        int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
        for (; rc == 0; rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT), ++count) {
            if (v.mv_size != table.recordLength) {
                mdb_cursor_close(cursor);
                throw Error(ErrorKind::Storage, folder_.string() + " is damaged: a record of " +
                                                    std::string(table.name) + " has " +
                                                    std::to_string(v.mv_size) + " bytes, not " +
                                                    std::to_string(table.recordLength));
            }
            // The record is a view into the map, not a copy; it must not be kept beyond the read
            // transaction.
            each(RecordBytes(static_cast<const std::byte*>(v.mv_data), v.mv_size));
        }
        mdb_cursor_close(cursor);
        // MDB_NOTFOUND is the normal end of the walk; any other code means it stopped early, and
        // the count must not pass for a full one.
        if (rc != MDB_NOTFOUND) {
            internal::CheckLmdb(rc, "cannot read " + folder_.string());
        }
        return count;
    }

  private:
    // Also serves a half-built object: txn_ is still null when the constructor failed before the
    // transaction began.
    void Close() {
        if (txn_ != nullptr) {
            mdb_txn_abort(txn_);
        }
        mdb_env_close(env_);
    }

    MDB_dbi Primary(const Table& table) {
        const std::string name = internal::IndexName(PrimaryKey(table));
        MDB_dbi dbi;
        internal::CheckLmdb(mdb_dbi_open(txn_, name.c_str(), 0, &dbi), "missing index " + name);
        return dbi;
    }

    // Returns the raw bytes, copied out of the map, or an empty string when the lookup fails.
    std::string Stamp(MDB_dbi meta, std::string_view name) {
        MDB_val key{name.size(), const_cast<char*>(name.data())};
        MDB_val value{};
        if (mdb_get(txn_, meta, &key, &value) != 0) {
            return {};
        }
        return std::string(static_cast<const char*>(value.mv_data), value.mv_size);
    }

    std::filesystem::path folder_;
    MDB_env* env_ = nullptr;
    MDB_txn* txn_ = nullptr;
};

}  // namespace

uint64_t ConvertOldLayout(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Opened first, so that a source that is refused leaves no new database behind.
    OldFolder old(from);
    CreateDatabase(to);
    Writer writer(to);
    for (const Table& table : Tables()) {
        // The counts come from the same snapshot that is walked below, so they match the records
        // to be added.
        writer.Reserve(table.number, old.Count(table));
    }
    uint64_t copied = 0;
    writer.Write([&](Transaction& t) {  // all or nothing; run again when the map grew
        // Without this reset a second run would add to the first: 300 records counted before a
        // rerun would be counted twice.
        copied = 0;
        for (const Table& table : Tables()) {
            copied += old.ForEach(table, [&](RecordBytes record) { t.Add(table.number, record); });
        }
    });
    return copied;
}

}  // namespace qlmdb
