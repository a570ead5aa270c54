// One practice database folder opened by this process: its LMDB environment (opened once per
// process and shared by the XRB calls, writers and locks), the index of every key, the
// record locks, the news of commits and the hold file.
#ifndef QLMDB_DATABASE_H
#define QLMDB_DATABASE_H

#include <lmdb.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "commit_news.h"
#include "qlmdb/dictionary.h"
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

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    MDB_env* env() const { return env_; }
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

    std::filesystem::path folder_;
    Access access_;
    MDB_env* env_ = nullptr;
    std::array<MDB_dbi, kMaxKeyNumber> dbis_{};
    std::unique_ptr<internal::RecordLocks> locks_;
    std::unique_ptr<internal::CommitNews> commits_;
    std::unique_ptr<internal::Storage> storage_;
};

namespace internal {
// Throws Error(Storage) naming `what` and LMDB's text for `rc`, unless rc is 0.
void CheckLmdb(int rc, const std::string& what);
// The name of a key's index in the environment.
std::string IndexName(const Key& key);
}  // namespace internal

}  // namespace qlmdb

#endif
