// Reads over LMDB: unique keys' indexes hold the records themselves (one B-tree step per
// read); a key with duplicates maps its value plus the primary key to nothing, and the
// record is read through the primary key.
#include "lmdb_storage.h"

#include <lmdb.h>

#include <array>
#include <cstring>

#include "database.h"
#include "key_codec.h"
#include "map_trim.h"
#include "qlmdb32.h"
#include "read_cache.h"
#include "short_bytes.h"

namespace qlmdb::internal {
namespace {

std::string_view View(const MDB_val& v) {
    return {static_cast<const char*>(v.mv_data), v.mv_size};
}

bool BeginsWith(const MDB_val& v, std::string_view prefix) {
    return v.mv_size >= prefix.size() && SameShortBytes(v.mv_data, prefix.data(), prefix.size());
}

int DataFd(MDB_env* env) {
    mdb_filehandle_t fd = -1;
    return mdb_env_get_fd(env, &fd) == 0 ? fd : -1;
}

class LmdbStorage final : public Storage {
  public:
    explicit LmdbStorage(Database& db)
        : Storage(db.locks().Hint()),
          db_(db),
          trim_(DataFd(db.env()), kResidentMapCap, kTrimSlack) {
        MDB_stat stat;
        pageSize_ = mdb_env_stat(db_.env(), &stat) == 0 ? stat.ms_psize : 4096;
    }

    ~LmdbStorage() override {
        for (MDB_cursor* c : cursors_) {
            if (c != nullptr) {
                mdb_cursor_close(c);
            }
        }
        if (txn_ != nullptr) {
            mdb_txn_abort(txn_);
        }
    }

    int16_t Find(const Table& table, const Key& key, const uint8_t* keyValue,
                 const uint8_t*& record) override {
        if (!Fresh()) {
            return XRB_STORAGE;
        }
        uint8_t encodedKey[kMaxIndexKey];
        if (key.unique) {
            switch (cache_.Lookup(key.number, keyValue, key.length, generation_, record)) {
                case ReadCache::Known::Found:
                    return XRB_OK;
                case ReadCache::Known::Missing:
                    return XRB_NO_RECORD;
                case ReadCache::Known::No:
                    break;
            }
            EncodeKeyValue(key, keyValue, encodedKey);
            MDB_val k{key.length, encodedKey};
            MDB_val v;
            const int16_t status = Deliver(table, mdb_get(txn_, db_.Index(key), &k, &v), v, record);
            if (status != XRB_STORAGE) {
                cache_.Remember(key.number, keyValue, key.length, generation_,
                                status == XRB_OK ? record : nullptr);
            }
            return status;
        }
        EncodeKeyValue(key, keyValue, encodedKey);
        MDB_val k{key.length, encodedKey};
        MDB_val v;
        MDB_cursor* c = Cursor(key);
        if (c == nullptr) {
            return XRB_STORAGE;
        }
        const int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
        placements_[static_cast<size_t>(key.number)] = 0;  // no set's place
        if (rc == MDB_NOTFOUND ||
            (rc == 0 &&
             (k.mv_size < key.length || std::memcmp(k.mv_data, encodedKey, key.length) != 0))) {
            return XRB_NO_RECORD;
        }
        if (rc != 0) {
            return XRB_STORAGE;
        }
        return ByPrimary(table, key, k, record);
    }

    int16_t Next(const Table& table, const Key& key, SetStep& step) override {
        const auto slot = static_cast<size_t>(key.number);
        // The common walk: nothing was written and nothing moved the cursor since this set's
        // last step, so it costs one cursor step.
        if (step.placement != 0 && step.placement == placements_[slot] &&
            cursorGenerations_[slot] == generation_ && Current()) [[likely]] {
            MDB_val k;
            MDB_val v;
            const int rc = mdb_cursor_get(cursors_[slot], &k, &v, MDB_NEXT);
            return Arrive(table, key, rc, k, v, step);
        }
        return Place(table, key, step);
    }

    bool IsLocked(const Table& table, const uint8_t* record) override {
        uint8_t primary[kMaxIndexKey];
        const size_t n = EncodeKeyOfRecord(PrimaryKey(table), record, primary);
        return db_.locks().IsLocked(table.number,
                                    std::string_view(reinterpret_cast<char*>(primary), n));
    }

    void Idle() override {
        if (txn_ != nullptr && live_) {
            mdb_txn_reset(txn_);
            live_ = false;
            snapshotWord_ = CommitNews::kUnsettled;
        }
    }

  private:
    // A step that first finds the set's place: its first record, or the record after its
    // position, after a write, or when the cursor went elsewhere.
    [[gnu::noinline]] int16_t Place(const Table& table, const Key& key, SetStep& step) {
        if (!Fresh()) {
            return XRB_STORAGE;
        }
        MDB_cursor* c = Cursor(key);
        if (c == nullptr) {
            return XRB_STORAGE;
        }
        const std::string_view prefix = step.prefix;
        const std::string_view position = step.position;
        MDB_val k;
        MDB_val v;
        int rc;
        if (position.empty()) {
            k = MDB_val{prefix.size(), const_cast<char*>(prefix.data())};
            rc = mdb_cursor_get(c, &k, &v, prefix.empty() ? MDB_FIRST : MDB_SET_RANGE);
        } else {
            k = MDB_val{position.size(), const_cast<char*>(position.data())};
            rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
            if (rc == 0 && k.mv_size == position.size() &&
                SameShortBytes(k.mv_data, position.data(), position.size())) {
                rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
            }
        }
        return Arrive(table, key, rc, k, v, step);
    }

    // Where a step's cursor move `rc` (to `k`, `v`) leaves the set: its record, or the end.
    [[gnu::always_inline]] int16_t Arrive(const Table& table, const Key& key, int rc,
                                          const MDB_val& k, const MDB_val& v, SetStep& step) {
        uint64_t& at = placements_[static_cast<size_t>(key.number)];
        at = rc == 0 ? ++placed_ : 0;
        if (rc == MDB_NOTFOUND || (rc == 0 && !BeginsWith(k, step.prefix))) [[unlikely]] {
            return XRB_NO_RECORD;
        }
        if (rc != 0) [[unlikely]] {
            return XRB_STORAGE;
        }
        step.found = View(k);
        if (key.unique) [[likely]] {
            const int16_t status = Deliver(table, 0, v, step.record);
            if (status == XRB_OK) {
                trim_.NoteWalked(step.record);  // its index key lies just before it
                step.placement = at;
            }
            return status;
        }
        const int16_t status = ByPrimary(table, key, k, step.record);
        if (status == XRB_OK) {
            trim_.NoteWalked(k.mv_data);
            trim_.NoteWalked(step.record);
            step.placement = at;
        }
        return status;
    }

    // Whether the kept snapshot still shows the newest committed state: commonly one load of
    // the folder's commit word, unchanged since the snapshot was found current.
    bool Current() {
        CountRead();
        return CurrentAt(db_.commits().Word());
    }

    bool CurrentAt(uint64_t word) {
        return (word == snapshotWord_ && CommitNews::Settled(word)) || CurrentByEnvironment(word);
    }

    // Current, asked of the environment's meta page, when a commit ended or is under way
    // since the commit word was last found settled. `word` was loaded before.
    [[gnu::noinline]] bool CurrentByEnvironment(uint64_t word) {
        if (!live_) {
            return false;
        }
        MDB_envinfo info;
        mdb_env_info(db_.env(), &info);
        if (info.me_last_txnid != snapshot_) {
            return false;
        }
        // Every commit that had ended by `word` is in the snapshot.
        snapshotWord_ = word;
        return true;
    }

    // Makes the snapshot current: renewed only when a write was committed since it was
    // taken (or it was let go).
    bool Fresh() {
        CountRead();
        const uint64_t word = db_.commits().Word();
        if (CurrentAt(word)) {
            return true;
        }
        if (txn_ == nullptr) {
            if (mdb_txn_begin(db_.env(), nullptr, MDB_RDONLY, &txn_) != 0) {
                txn_ = nullptr;
                return false;
            }
            live_ = true;
        } else {
            if (live_) {
                mdb_txn_reset(txn_);
            }
            live_ = mdb_txn_renew(txn_) == 0;
        }
        snapshot_ = live_ ? mdb_txn_id(txn_) : 0;
        snapshotWord_ = live_ ? word : CommitNews::kUnsettled;
        ++generation_;
        return live_;
    }

    // Counts a read for the map's trim; every so often it measures.
    void CountRead() {
        if (trim_.Due()) [[unlikely]] {
            Trim();
        }
    }

    [[gnu::noinline]] void Trim() {
        MDB_envinfo info;
        mdb_env_info(db_.env(), &info);
        trim_.Check((info.me_last_pgno + 1) * pageSize_);
    }

    MDB_cursor* Cursor(const Key& key) {
        const auto slot = static_cast<size_t>(key.number);
        MDB_cursor*& c = cursors_[slot];
        if (c == nullptr) {
            if (mdb_cursor_open(txn_, db_.Index(key), &c) != 0) {
                c = nullptr;
                return nullptr;
            }
            cursorGenerations_[slot] = generation_;
            placements_[slot] = 0;
        } else if (cursorGenerations_[slot] != generation_) {
            if (mdb_cursor_renew(txn_, c) != 0) {
                return nullptr;
            }
            cursorGenerations_[slot] = generation_;
            placements_[slot] = 0;
        }
        return c;
    }

    static int16_t Deliver(const Table& table, int rc, const MDB_val& v, const uint8_t*& record) {
        if (rc == MDB_NOTFOUND) {
            return XRB_NO_RECORD;
        }
        if (rc != 0 || v.mv_size != table.recordLength) {
            return XRB_STORAGE;
        }
        record = static_cast<const uint8_t*>(v.mv_data);
        return XRB_OK;
    }

    // The record named by the primary key at the end of a duplicates index key.
    int16_t ByPrimary(const Table& table, const Key& key, const MDB_val& indexKey,
                      const uint8_t*& record) {
        const Key& primary = PrimaryKey(table);
        if (indexKey.mv_size != key.length + primary.length) {
            return XRB_STORAGE;
        }
        MDB_val k{primary.length, static_cast<uint8_t*>(indexKey.mv_data) + key.length};
        MDB_val v;
        const int rc = mdb_get(txn_, db_.Index(primary), &k, &v);
        return Deliver(table, rc == MDB_NOTFOUND ? MDB_CORRUPTED : rc, v, record);
    }

    static constexpr size_t kSlots = 512;
    // How much of the map may stay resident (see MapTrim), and how far below that a trim
    // must bring it: the pages that the lookups of a large practice keep coming back to
    // must fit in between, or they would be mapped again and again.
    static constexpr size_t kResidentMapCap = size_t{46} << 20;
    static constexpr size_t kTrimSlack = size_t{6} << 20;
    Database& db_;
    MapTrim trim_;
    size_t pageSize_;
    MDB_txn* txn_ = nullptr;
    bool live_ = false;
    size_t snapshot_ = 0;  // the id of the write transaction the snapshot shows
    // The commit word when the snapshot was last found current; kUnsettled when none is live.
    uint64_t snapshotWord_ = CommitNews::kUnsettled;
    uint64_t generation_ = 0;
    std::array<MDB_cursor*, kSlots> cursors_{};
    std::array<uint64_t, kSlots> cursorGenerations_{};
    ReadCache cache_;  // keyed finds of the current snapshot (generation_)
    // Where a set's step left each cursor: a mark that no other placement ever had (from
    // placed_), 0 when the cursor stands nowhere a set knows, or its snapshot was renewed.
    std::array<uint64_t, kSlots> placements_{};
    uint64_t placed_ = 0;
};

}  // namespace

std::unique_ptr<Storage> MakeLmdbStorage(Database& db) {
    return std::make_unique<LmdbStorage>(db);
}

}  // namespace qlmdb::internal
