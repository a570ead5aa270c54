// One practice database folder opened by this process: its LMDB environment (opened once per
// process and shared by the XRB calls, writers and locks), the index of every key, the
// record locks, the news of commits and the hold file.
#ifndef QLMDB_DATABASE_H
#define QLMDB_DATABASE_H

#include <lmdb.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commit_news.h"
#include "qlmdb/dictionary.h"
#include "qlmdb/error.h"
#include "record_locks.h"
#include "storage.h"

namespace qlmdb {

class Database {
  public:
    // Read: the process only reads records (its data file descriptor and map are read-only);
    // Write: it writes them too.
    enum class Access { Read, Write };

    // The process's open database of `folder`, opened on first use with `access`; one opened
    // for writing serves readers as well. Throws Error: NotADatabase (no database there, or
    // something else), WrongVersion, Storage (also when writing is asked of a database this
    // process opened read-only: LMDB allows one environment per file and process).
    static std::shared_ptr<Database> Open(const std::filesystem::path& folder,
                                          Access access = Access::Write);
    // Whether `folder` has a database file at all (without opening it).
    static bool HasDatabaseFile(const std::filesystem::path& folder);
    // Creates the files of an empty database. Throws Error: Exists, Storage.
    static void Create(const std::filesystem::path& folder);
    // Moves the database file of `made` (a folder whose database is closed in this process)
    // into `folder`, which holds none, in one rename after it is on disk; the folder's other
    // files are made first, and the folder is on disk when this returns. Until the rename
    // the folder holds no database, after it the whole one. Throws Error: Exists, Storage.
    static void PutInPlace(const std::filesystem::path& made, const std::filesystem::path& folder);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    MDB_env* env() const { return env_; }
    // Begins an LMDB transaction (flags as mdb_txn_begin's) or renews the read transaction
    // `*txn` (renew), first taking the larger map that a writer of another process made
    // when this one no longer covers the committed pages. Returns LMDB's code.
    int BeginTransaction(unsigned flags, MDB_txn** txn);
    int RenewTransaction(MDB_txn* txn);
    // For a writer whose transaction found the map full and was ended: makes the map four
    // times as large (twice, when the address space for that cannot be had).
    // This process's reader lets go of its snapshot first. Throws Error (Storage) when no
    // larger map can be had.
    void GrowMap();
    // For a writer about to write about `bytes`: makes the map that much larger than the
    // committed pages when it is not, so that the transaction need not be run again. False
    // when the address space cannot be had (the map stays as it was).
    bool MakeRoom(uint64_t bytes);
    // Counts the moves of the map (it may move when it grows): a reader that keeps
    // addresses in the map looks for it again when this changed.
    uint64_t mapMoves() const { return mapMoves_.load(std::memory_order_acquire); }
    // The index of `key` (for the primary key: the records themselves).
    MDB_dbi Index(const Key& key) const { return dbis_[static_cast<size_t>(key.number)]; }
    const internal::RecordLocks& locks() const { return *locks_; }
    // Every write transaction commits inside a CommitNews::Commit of this.
    const internal::CommitNews& commits() const { return *commits_; }
    // The storage the XRB calls read through; one reader per process (the calls' thread).
    internal::Storage& storage() { return *storage_; }
    // The file whose flock is the database hold (shared in access mode 1, exclusive in 2).
    std::filesystem::path HoldFile() const { return folder_ / "hold.lck"; }

  private:
    Database(const std::filesystem::path& folder, Access access);
    static constexpr size_t kMaxKeyNumber = 512;
    // Maps `bytes` of the file instead of the present map; false when the address space for
    // it cannot be had, and the map stays as it was.
    bool Remap(size_t bytes);
    // After MDB_MAP_RESIZED: a map with room past the pages another process committed.
    bool CoverCommittedPages();

    std::filesystem::path folder_;
    Access access_;
    MDB_env* env_ = nullptr;
    std::array<MDB_dbi, kMaxKeyNumber> dbis_{};
    std::unique_ptr<internal::RecordLocks> locks_;
    std::unique_ptr<internal::CommitNews> commits_;
    std::unique_ptr<internal::Storage> storage_;
    std::atomic<uint64_t> mapMoves_{0};
    bool mapLost_ = false;  // a remap failed after the old map was gone: nothing can be read
};

namespace internal {
// A write that found the map full; the transaction is lost, and Writer::Write runs it again
// over a larger map.
class MapFull : public Error {
  public:
    explicit MapFull(const std::string& message) : Error(ErrorKind::Storage, message) {}
};
// Throws Error(Storage) naming `what` and LMDB's text for `rc`, unless rc is 0; MapFull for
// MDB_MAP_FULL.
void CheckLmdb(int rc, const std::string& what);
// The name of a key's index in the environment.
std::string IndexName(const Key& key);
// What the meta index's "format" entry says in every practice folder.
inline constexpr std::string_view kFolderFormat = "daybrook practice database";
}  // namespace internal

}  // namespace qlmdb

#endif
