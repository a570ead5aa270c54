// Opening and creating practice database folders; one environment per folder and process,
// since LMDB allows no second one.
#include "database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "damage_guard.h"
#include "fault_hook.h"
#include "file_modes.h"
#include "folder_trust.h"
#include "lmdb_storage.h"
#include "qlmdb/error.h"
#include "qlmdb/staging.h"

namespace qlmdb {
namespace {

// How the folder stores records, stamped beside the dictionary's version: 2 keeps each copy in
// its stored form (stored_record.h). A folder without the stamp keeps whole records (layout 1).
constexpr uint32_t kStoredLayout = 2;
// The map covers the file and room for writes past its end; a writer that fills it grows it.
constexpr uintmax_t kMinMapRoom = uintmax_t{64} << 20;
constexpr uintmax_t kMapGranule = uintmax_t{1} << 20;
constexpr unsigned kMaxDbs = 64;
constexpr unsigned kMaxReaders = 512;
using internal::kCommitsFile;
using internal::kDataFile;
using internal::kHoldFile;
using internal::kLockFile;
using internal::kRecordLocksFile;

std::string RegistryKey(const std::filesystem::path& folder) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ec);
    return (ec ? folder : canonical).string();
}

MDB_val Val(std::string_view s) {
    return MDB_val{s.size(), const_cast<char*>(s.data())};
}

size_t WholeMegabytes(uintmax_t bytes) {
    return static_cast<size_t>((bytes + kMapGranule - 1) / kMapGranule * kMapGranule);
}

// The map for a file of `fileBytes`: the file and as much again, and at least 64 MB more, so
// that writers seldom grow it; only the address space is taken, never memory.
size_t MapSizeFor(uintmax_t fileBytes) {
    return WholeMegabytes(fileBytes + std::max(fileBytes, kMinMapRoom));
}

std::string Megabytes(uintmax_t bytes) {
    return std::to_string((bytes + kMapGranule - 1) / kMapGranule) + " MB";
}

[[noreturn]] void Fail(const std::string& what) {
    throw Error(ErrorKind::Storage, what + ": " + std::strerror(errno));
}

void TouchFile(const std::filesystem::path& file) {
    const int fd = internal::OpenOrCreate(file);
    if (fd < 0) {
        Fail("cannot make " + file.string());
    }
    ::close(fd);
}

// Whether two descriptors are open on the same file.
bool SameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Opens the environment of a folder that CheckPracticeFolder accepted. LMDB opens its files by
// name: the lock file is made here first, and the data file it opened must be the one that
// was there without a link.
MDB_env* OpenEnvironment(const std::filesystem::path& folder, size_t mapSize, unsigned flags) {
    TouchFile(folder / kLockFile);
    const std::filesystem::path dataFile = folder / kDataFile;
    const int data = ::open(dataFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (data < 0) {
        Fail("cannot open " + dataFile.string());
    }
    MDB_env* env = nullptr;
    internal::CheckLmdb(mdb_env_create(&env), "cannot make an environment");
    mdb_env_set_mapsize(env, mapSize);
    mdb_env_set_maxdbs(env, kMaxDbs);
    mdb_env_set_maxreaders(env, kMaxReaders);
    const int rc =
        mdb_env_open(env, folder.c_str(), MDB_NOTLS | flags, internal::FileModeIn(folder));
    mdb_filehandle_t fd = -1;
    const bool same = rc == 0 && mdb_env_get_fd(env, &fd) == 0 && SameFile(fd, data);
    ::close(data);
    if (rc == 0 && !same) {
        mdb_env_close(env);
        throw Error(ErrorKind::Storage, dataFile.string() + " was replaced while it was opened");
    }
    if (rc != 0) {
        mdb_env_close(env);
        if (rc == MDB_INVALID || rc == MDB_VERSION_MISMATCH) {
            throw Error(ErrorKind::NotADatabase,
                        folder.string() + " holds no practice database (data.mdb is " +
                            (rc == MDB_INVALID ? "no database file)" : "of another format)"));
        }
        internal::CheckLmdb(
            rc, "cannot open " + folder.string() + " with a map of " + Megabytes(mapSize));
    }
    // LMDB leaves its main descriptor inheritable; a program started later (the
    // spreadsheet) must not get a read-write handle on the practice's data.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        mdb_env_close(env);
        throw Error(ErrorKind::Storage, "cannot open " + folder.string() + ": no descriptor");
    }
    internal::GuardMap(env);
    return env;
}

void CloseEnvironment(MDB_env* env) {
    internal::UnguardMap(env);
    mdb_env_close(env);
}

// The length of the database file; throws NotADatabase for an empty one, which LMDB would
// take for a new database and write.
uintmax_t DataFileBytes(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kDataFile;
    struct stat st {};
    if (!internal::WithDescriptor(file, O_RDONLY | O_NOFOLLOW,
                                  [&st](int fd) { return ::fstat(fd, &st) == 0; })) {
        Fail("cannot examine " + file.string());
    }
    if (st.st_size == 0) {
        throw Error(ErrorKind::NotADatabase,
                    folder.string() + " holds no practice database (data.mdb is empty)");
    }
    return static_cast<uintmax_t>(st.st_size);
}

// Refuses a file that ends before the last page its meta page names: reading such a page
// through the map is a SIGBUS. Only the meta pages have been read when this runs.
void CheckFileCoversPages(MDB_env* env, const std::filesystem::path& folder) {
    MDB_envinfo info{};
    MDB_stat stat{};
    mdb_filehandle_t fd = -1;
    struct stat st {};
    if (mdb_env_info(env, &info) != 0 || mdb_env_stat(env, &stat) != 0 ||
        mdb_env_get_fd(env, &fd) != 0 || ::fstat(fd, &st) != 0) {
        throw Error(ErrorKind::Storage, "cannot examine " + (folder / "data.mdb").string());
    }
    const uintmax_t needed = (uintmax_t{info.me_last_pgno} + 1) * stat.ms_psize;
    if (static_cast<uintmax_t>(st.st_size) < needed) {
        throw Error(ErrorKind::Storage, (folder / "data.mdb").string() +
                                            " is damaged: it ends at byte " +
                                            std::to_string(st.st_size) + ", its pages run to " +
                                            std::to_string(needed));
    }
}

// A number stamped in the meta index; 0 when there is none.
uint32_t Stamp(MDB_txn* txn, MDB_dbi meta, std::string_view name) {
    MDB_val key = Val(name);
    MDB_val value{};
    uint32_t stamp = 0;
    if (mdb_get(txn, meta, &key, &value) == 0 && value.mv_size == sizeof stamp) {
        std::memcpy(&stamp, value.mv_data, sizeof stamp);
    }
    return stamp;
}

// The files beside the data file: LMDB's lock table, the hold, the record locks, the news.
void MakeSideFiles(const std::filesystem::path& folder) {
    TouchFile(folder / kLockFile);
    TouchFile(folder / kHoldFile);
    internal::RecordLocks locks(folder / kRecordLocksFile);
    internal::CommitNews commits(folder / kCommitsFile);
}

}  // namespace

namespace internal {

void CheckLmdb(int rc, const std::string& what) {
    if (rc == MDB_MAP_FULL) {
        throw MapFull(what + ": " + mdb_strerror(rc));
    }
    if (rc != 0) {
        throw Error(ErrorKind::Storage, what + ": " + mdb_strerror(rc));
    }
}

std::string IndexName(const Key& key) {
    return "key" + std::to_string(key.number);
}

}  // namespace internal

bool Database::HasDatabaseFile(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "data.mdb", ec);
}

void Database::Create(const std::filesystem::path& folder) {
    if (HasDatabaseFile(folder)) {
        throw Error(ErrorKind::Exists, folder.string() + " holds a database already");
    }
    internal::MakeFolders(folder);
    internal::CheckPracticeFolder(folder);
    // Made here, with the folder's mode and never through a link, before LMDB opens them by
    // name: LMDB would make them through the umask.
    TouchFile(folder / kDataFile);
    MakeSideFiles(folder);
    MDB_env* env = OpenEnvironment(folder, MapSizeFor(0), 0);
    MDB_txn* txn = nullptr;
    try {
        internal::CheckLmdb(mdb_txn_begin(env, nullptr, 0, &txn), "cannot write");
        MDB_dbi meta;
        internal::CheckLmdb(mdb_dbi_open(txn, "meta", MDB_CREATE, &meta), "cannot make meta");
        MDB_val format = Val(internal::kFolderFormat);
        MDB_val formatKey = Val("format");
        internal::CheckLmdb(mdb_put(txn, meta, &formatKey, &format, 0), "cannot stamp");
        uint32_t version = kDictionaryVersion;
        MDB_val versionVal{sizeof version, &version};
        MDB_val versionKey = Val("dictionary");
        internal::CheckLmdb(mdb_put(txn, meta, &versionKey, &versionVal, 0), "cannot stamp");
        uint32_t layout = kStoredLayout;
        MDB_val layoutVal{sizeof layout, &layout};
        MDB_val layoutKey = Val("layout");
        internal::CheckLmdb(mdb_put(txn, meta, &layoutKey, &layoutVal, 0), "cannot stamp");
        for (const Table& table : Tables()) {
            for (const Key& key : table.keys) {
                MDB_dbi dbi;
                internal::CheckLmdb(
                    mdb_dbi_open(txn, internal::IndexName(key).c_str(), MDB_CREATE, &dbi),
                    "cannot make an index");
            }
        }
        const int rc = mdb_txn_commit(txn);
        txn = nullptr;
        internal::CheckLmdb(rc, "cannot create " + folder.string());
    } catch (...) {
        if (txn != nullptr) {
            mdb_txn_abort(txn);
        }
        CloseEnvironment(env);
        throw;
    }
    CloseEnvironment(env);
}

void Database::PutInPlace(const std::filesystem::path& made, const std::filesystem::path& folder) {
    internal::CheckPracticeFolder(folder);
    const std::filesystem::path from = made / kDataFile;
    const std::filesystem::path to = folder / kDataFile;
    const auto sync = [](int fd) { return ::fsync(fd) == 0; };
    if (!internal::WithDescriptor(from, O_RDONLY | O_NOFOLLOW, sync)) {
        Fail("cannot write " + from.string());
    }
    MakeSideFiles(folder);
    internal::StopPoint("renaming");
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            throw Error(ErrorKind::Exists, folder.string() + " holds a database already");
        }
        Fail("cannot move " + from.string() + " to " + to.string());
    }
    if (!internal::WithDescriptor(folder, O_RDONLY | O_DIRECTORY, sync)) {
        Fail("cannot write " + folder.string());
    }
    internal::StopPoint("renamed");
}

std::shared_ptr<Database> Database::Open(const std::filesystem::path& folder, Access access) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<Database>> open;
    const std::string key = RegistryKey(folder);
    std::lock_guard lock(mutex);
    if (auto db = open[key].lock()) {
        if (access == Access::Write && db->access_ == Access::Read) {
            throw Error(ErrorKind::Storage,
                        folder.string() + " is open read-only in this process: cannot write");
        }
        return db;
    }
    if (!HasDatabaseFile(folder)) {
        throw Error(ErrorKind::NotADatabase, MakingWasCutShort(folder)
                                                 ? CutShortText(folder)
                                                 : folder.string() + " holds no practice database");
    }
    std::shared_ptr<Database> db(new Database(folder, access));
    open[key] = db;
    return db;
}

Database::Database(const std::filesystem::path& folder, Access access)
    : folder_(folder), access_(access) {
    internal::CheckPracticeFolder(folder);
    env_ = OpenEnvironment(folder, MapSizeFor(DataFileBytes(folder)),
                           access == Access::Read ? MDB_RDONLY : 0);
    MDB_txn* txn = nullptr;
    try {
        CheckFileCoversPages(env_, folder);
        internal::CheckLmdb(BeginTransaction(MDB_RDONLY, &txn), "cannot read");
        MDB_dbi meta;
        MDB_val formatKey = Val("format");
        MDB_val format{};
        if (mdb_dbi_open(txn, "meta", 0, &meta) != 0 ||
            mdb_get(txn, meta, &formatKey, &format) != 0 ||
            std::string_view(static_cast<const char*>(format.mv_data), format.mv_size) !=
                internal::kFolderFormat) {
            throw Error(ErrorKind::NotADatabase, folder.string() + " holds another database");
        }
        const uint32_t stored = Stamp(txn, meta, "dictionary");
        if (stored != kDictionaryVersion) {
            throw Error(ErrorKind::WrongVersion, folder.string() +
                                                     " holds a database of dictionary version " +
                                                     std::to_string(stored));
        }
        const uint32_t layout = Stamp(txn, meta, "layout");
        if (layout != kStoredLayout) {
            throw Error(ErrorKind::WrongVersion,
                        folder.string() + " holds a database of stored layout " +
                            std::to_string(layout == 0 ? 1 : layout) +
                            ", and this engine reads layout " + std::to_string(kStoredLayout) +
                            ": convert it into a new folder with 'daybrook-db convert " +
                            folder.string() + " NEWDIR'");
        }
        for (const Table& table : Tables()) {
            for (const Key& k : table.keys) {
                internal::CheckLmdb(mdb_dbi_open(txn, internal::IndexName(k).c_str(), 0,
                                                 &dbis_[static_cast<size_t>(k.number)]),
                                    "missing index " + internal::IndexName(k));
            }
        }
        internal::CheckLmdb(mdb_txn_commit(txn), "cannot read " + folder.string());
        txn = nullptr;
        locks_ = std::make_unique<internal::RecordLocks>(folder / kRecordLocksFile);
        commits_ = std::make_unique<internal::CommitNews>(folder / kCommitsFile);
        TouchFile(HoldFile());
        storage_ = internal::MakeLmdbStorage(*this);
    } catch (...) {
        if (txn != nullptr) {
            mdb_txn_abort(txn);
        }
        CloseEnvironment(env_);
        throw;
    }
}

int Database::BeginTransaction(unsigned flags, MDB_txn** txn) {
    if (mapLost_) {
        return MDB_PANIC;
    }
    const int rc = mdb_txn_begin(env_, nullptr, flags, txn);
    return rc == MDB_MAP_RESIZED && CoverCommittedPages() ? mdb_txn_begin(env_, nullptr, flags, txn)
                                                          : rc;
}

int Database::RenewTransaction(MDB_txn* txn) {
    if (mapLost_) {
        return MDB_PANIC;
    }
    const int rc = mdb_txn_renew(txn);
    return rc == MDB_MAP_RESIZED && CoverCommittedPages() ? mdb_txn_renew(txn) : rc;
}

bool Database::CoverCommittedPages() {
    MDB_envinfo info{};
    MDB_stat stat{};
    if (mdb_env_info(env_, &info) != 0 || mdb_env_stat(env_, &stat) != 0) {
        return false;
    }
    return Remap(MapSizeFor((uintmax_t{info.me_last_pgno} + 1) * stat.ms_psize));
}

void Database::GrowMap() {
    MDB_envinfo info{};
    mdb_env_info(env_, &info);
    // Four times: a transaction that filled the map is run again from its start, so a large
    // load into a small database is run once or twice more, not at every doubling.
    const size_t bytes = info.me_mapsize * 2;
    if (!Remap(bytes * 2) && !Remap(bytes)) {
        throw Error(ErrorKind::Storage, "the database map cannot grow to " + Megabytes(bytes) +
                                            ": " + std::strerror(errno));
    }
}

bool Database::MakeRoom(uint64_t bytes) {
    MDB_envinfo info{};
    MDB_stat stat{};
    if (mdb_env_info(env_, &info) != 0 || mdb_env_stat(env_, &stat) != 0) {
        return false;
    }
    const uintmax_t used = (uintmax_t{info.me_last_pgno} + 1) * stat.ms_psize;
    if (info.me_mapsize >= used + bytes) {
        return true;
    }
    return Remap(WholeMegabytes(used + bytes + kMinMapRoom));
}

bool Database::Remap(size_t bytes) {
    // Tried first, since LMDB lets go of the old map before it makes the new one.
    void* room =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) {
        return false;
    }
    ::munmap(room, bytes);
    if (storage_) {
        storage_->Idle();  // its snapshot and cursors point into the old map
    }
    const int rc = mdb_env_set_mapsize(env_, bytes);
    if (rc == EINVAL) {
        return false;  // a write transaction of another thread: the map stayed
    }
    internal::MapMoved(env_);
    mapMoves_.fetch_add(1, std::memory_order_acq_rel);
    mapLost_ = rc != 0;
    errno = rc;
    return rc == 0;
}

Database::~Database() {
    storage_.reset();  // its snapshot and cursors go before the environment
    CloseEnvironment(env_);
}

}  // namespace qlmdb
