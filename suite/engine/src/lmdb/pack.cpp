// The packed copy: each index walked in key order and appended to the copy's, so that every
// page LMDB fills is left full (it splits an appended page at its end, not in the middle).
#include "qlmdb/pack.h"

#include <lmdb.h>

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

#include "database.h"
#include "fault_hook.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/error.h"
#include "qlmdb/staging.h"

namespace qlmdb {
namespace {

using internal::CheckLmdb;

// Entries appended in one write transaction: a few MB of dirty pages at most.
constexpr size_t kEntriesPerStep = 1 << 16;

// A transaction, aborted unless committed, and a cursor, closed, when they go out of scope.
struct LmdbTransaction {
    MDB_txn* txn = nullptr;
    ~LmdbTransaction() {
        if (txn != nullptr) {
            mdb_txn_abort(txn);
        }
    }
};
struct Cursor {
    MDB_cursor* cursor = nullptr;
    Cursor(MDB_txn* txn, MDB_dbi dbi, const std::string& what) {
        CheckLmdb(mdb_cursor_open(txn, dbi, &cursor), what);
    }
    ~Cursor() { mdb_cursor_close(cursor); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
};

// Appends up to kEntriesPerStep entries of `source` from where its cursor stands (`rc` is
// that move's code, `k` and `v` its entry) to `index` of `packed`, and commits them. Returns
// the code of the source cursor's move past the last one appended.
int AppendStep(Database& packed, MDB_dbi index, MDB_cursor* source, int rc, MDB_val& k,
               MDB_val& v) {
    LmdbTransaction step;
    CheckLmdb(packed.BeginTransaction(0, &step.txn), "cannot write");
    {
        const Cursor append(step.txn, index, "cannot write");
        for (size_t n = 0; rc == 0 && n < kEntriesPerStep; ++n) {
            CheckLmdb(mdb_cursor_put(append.cursor, &k, &v, MDB_APPEND), "cannot write");
            k = v = MDB_val{};
            rc = mdb_cursor_get(source, &k, &v, MDB_NEXT);
        }
    }
    MDB_txn* txn = step.txn;
    step.txn = nullptr;
    const internal::CommitNews::Commit news(packed.commits());
    CheckLmdb(mdb_txn_commit(txn), "cannot commit");
    return rc;
}

// Copies the database `source` of folder `from` into a new one in `to`, index by index.
void PackCopy(Database& source, const std::filesystem::path& from,
              const std::filesystem::path& to) {
    Database::Create(to);
    const std::shared_ptr<Database> packed = Database::Open(to);
    // The copy takes no more pages than the source: with the room made at once, no step
    // finds the map full.
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(from / "data.mdb", error);
    if (error || !packed->MakeRoom(bytes)) {
        throw Error(ErrorKind::Storage, "no room for a copy of " + from.string());
    }
    const std::string reading = "cannot read " + from.string();
    LmdbTransaction snapshot;
    CheckLmdb(source.BeginTransaction(MDB_RDONLY, &snapshot.txn), reading);
    for (const Table& table : Tables()) {
        for (const Key& key : table.keys) {
            const Cursor walk(snapshot.txn, source.Index(key), reading);
            MDB_val k{};
            MDB_val v{};
            int rc = mdb_cursor_get(walk.cursor, &k, &v, MDB_FIRST);
            while (rc == 0) {
                rc = AppendStep(*packed, packed->Index(key), walk.cursor, rc, k, v);
            }
            if (rc != MDB_NOTFOUND) {
                CheckLmdb(rc, reading);
            }
            internal::StopPoint("packing");
        }
    }
}

}  // namespace

void PackInto(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::shared_ptr<Database> source = Database::Open(from, Database::Access::Read);
    if (Database::HasDatabaseFile(to)) {
        throw Error(ErrorKind::Exists, to.string() + " holds a database already");
    }
    // Packed beside its place and moved there whole: a folder never holds part of it.
    const StagingFolder staging(to, StagingFolder::Purpose::Packing);
    PackCopy(*source, from, staging.path());
    Database::PutInPlace(staging.path(), to);
}

}  // namespace qlmdb
