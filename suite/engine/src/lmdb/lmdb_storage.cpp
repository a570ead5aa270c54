// Reads over LMDB: unique keys' indexes hold the records themselves, in their stored form
// (one B-tree step per read, then the record expanded into this reader's buffer); a key with
// duplicates maps its value plus the primary key to nothing, and the record is read through
// the primary key.
//
// What the parts of this file promise each other. The read cache, the map trim and the commit
// word only make reads faster; what a caller reads is decided by 1 and 2 alone.
// 1. Snapshot. A call reads one snapshot, and it shows every commit that had ended when the
//    call began: Fresh() keeps the snapshot only while the commit word equals the settled
//    word seen when it was last found current, or the environment's last transaction is the
//    snapshot's; otherwise it renews it and counts up generation_. Whatever is kept between
//    calls and points into a snapshot (cursors, cached records) carries its generation and is
//    not used in another.
// 2. Set place. A set's next record follows from its prefix and the index key it delivered
//    last (SetPlace::position), in whatever snapshot the step reads: Place() finds the first
//    index key after it. The cursor left by the set's last step is a shortcut, taken only
//    while the slot's mark is the set's, in the same generation, in a snapshot still current;
//    any other step places again. A locked record is neither delivered nor passed. A common
//    step leaves the cursor one record ahead, on the set's next record read and expanded
//    (ahead), so that the finds of the records that one refers to start loading a whole row
//    early; the slot says so (aheadMark equals its mark) as long as nothing else moved it.
// 3. Read cache. It answers a find only with what a find of the same key value read in the
//    same generation (a record, or none), so a cached answer is the snapshot's answer. The
//    record lock is not cached: the caller checks it on every delivered record. It keeps the
//    stored form that the find expanded, checked against its length, so that a cached one
//    is expanded again without its length; or, after one walk of a table's whole index in
//    the generation, every record expanded, and so no record for a value it does not hold.
// 4. Map trim. It only tells the kernel to drop resident pages of the read-only map
//    (MADV_DONTNEED): addresses stay valid and read the same bytes again from the file, so
//    snapshots, cursors and cached pointers are untouched. A working set under the cap is
//    never trimmed.
// 5. Commit word. Every commit of the engine's writer changes it (CommitNews::Commit), and a
//    word that is unsettled or changed sends the reader to the environment; so it can cost a
//    renewal, never keep a snapshot that misses a commit.
// Debug and sanitizer builds assert each of these where it is kept (1 to 3 here, 4 in
// map_trim.cpp, 5 in commit_news.cpp, the read cache's own in read_cache.cpp).
#include "lmdb_storage.h"

#include <lmdb.h>

#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "cache_limits.h"
#include "database.h"
#include "key_codec.h"
#include "map_trim.h"
#include "qlmdb32.h"
#include "read_cache.h"
#include "short_bytes.h"
#include "speed_counters.h"
#include "stored_record.h"

namespace qlmdb::internal {
namespace {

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
        : Storage(db.locks().TableHints()),
          db_(db),
          commits_(db.commits()),
          trim_(DataFd(db.env()), kResidentMapCap),
          cache_(MebibytesFromEnvironment("QLMDB_READ_CACHE_MB", kReadCacheMiB)),
          expanded_(LongestRecordLength()) {}

    ~LmdbStorage() override {
        for (const CursorSlot& slot : slots_) {
            if (slot.cursor != nullptr) {
                mdb_cursor_close(slot.cursor);
            }
        }
        if (txn_ != nullptr) {
            mdb_txn_abort(txn_);
        }
    }

    int16_t Find(const Table& table, const Key& key, const uint8_t* keyValue,
                 const uint8_t*& record) override {
        return FindAt(table, key, keyValue, expanded_.data(), record);
    }

    // A record the read cache knows is expanded into `out` itself; one read from the index
    // is copied there from expanded_.
    int16_t FindInto(const Table& table, const Key& key, const uint8_t* keyValue,
                     uint8_t* out) override {
        const uint8_t* record = nullptr;
        const int16_t status = FindAt(table, key, keyValue, out, record);
        if (status == XRB_OK && record != out) {
            std::memcpy(out, record, table.recordLength);
        }
        return status;
    }

    int16_t Next(SetPlace& place, void* record) override {
        const Table& table = *place.table;
        const Key& key = *place.key;
        CursorSlot& slot = slots_[static_cast<size_t>(key.number)];
        // The common walk: nothing was written and nothing moved the cursor since this set's
        // last step, so it costs one cursor step, and what it finds is the set's next record.
        if (place.mark == slot.mark && slot.generation == generation_ && Current()) [[likely]] {
            if (slot.aheadMark == slot.mark) [[likely]] {
                // The cursor stands on the set's next record, read ahead by the last step.
                if (!LocksMayExist(table)) [[likely]] {
                    HandOverAhead(place, slot, record);
                    ReadAhead(place, slot);
                    return XRB_OK;
                }
                slot.mark = kNoSet;  // not passed: placed again after the set's position
                return PlaceAndArrive(table, key, place, record);
            }
            MDB_val k{};
            MDB_val v{};
            const int rc = mdb_cursor_get(slot.cursor, &k, &v, MDB_NEXT);
            if (rc == 0 && place.plainLength != SetPlace::kNotPlain &&
                BeginsWith(k, place.prefix) && !LocksMayExist(table) &&
                Expand(v.mv_data, v.mv_size, expanded_.data(), place.plainLength)) [[likely]] {
                HandOver(place.plainLength, place, k, expanded_.data(), record);
                ReadAhead(place, slot);
                return XRB_OK;
            }
            return Arrive(table, key, place, rc, k, v, record);
        }
        return PlaceAndArrive(table, key, place, record);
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
    // Find, with a record the read cache knows expanded into `out` (the record's length),
    // and one read from the index into expanded_; `record` points at the one found.
    int16_t FindAt(const Table& table, const Key& key, const uint8_t* keyValue, uint8_t* out,
                   const uint8_t*& record) {
        if (!Fresh()) {
            return XRB_STORAGE;
        }
        assert(KeptSnapshot());
        uint8_t encodedKey[kMaxIndexKey];
        if (key.unique) {
            const uint8_t* stored = nullptr;
            switch (cache_.Lookup(key.number, keyValue, key.length, generation_, stored)) {
                case ReadCache::Known::Found:
                    ExpandKnown(stored, out, table.recordLength);
                    record = out;
                    assert(SnapshotHolds(table, key, keyValue, record));
                    return XRB_OK;
                case ReadCache::Known::Expanded:
                    record = stored;
                    assert(SnapshotHolds(table, key, keyValue, record));
                    return XRB_OK;
                case ReadCache::Known::Missing:
                    assert(SnapshotHolds(table, key, keyValue, nullptr));
                    return XRB_NO_RECORD;
                case ReadCache::Known::No:
                    break;
            }
            EncodeKeyValue(key, keyValue, encodedKey);
            MDB_val k{key.length, encodedKey};
            MDB_val v{};
            const int16_t status = Deliver(table, mdb_get(txn_, db_.Index(key), &k, &v), v, record);
            if (status != XRB_STORAGE) {
                cache_.Remember(
                    key.number, keyValue, key.length, generation_,
                    status == XRB_OK ? static_cast<const uint8_t*>(v.mv_data) : nullptr, v.mv_size);
                FillWhenWorthIt(table, key);
            }
            return status;
        }
        EncodeKeyValue(key, keyValue, encodedKey);
        MDB_val k{key.length, encodedKey};
        MDB_val v{};
        MDB_cursor* c = Cursor(key);
        if (c == nullptr) {
            return XRB_STORAGE;
        }
        const int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
        slots_[static_cast<size_t>(key.number)].mark = kNoSet;  // no set's place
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

    // A key's cursor and what it stands on (see slots_).
    struct CursorSlot {
        MDB_cursor* cursor = nullptr;
        uint64_t generation = 0;
        uint64_t mark = kNoSet;
        uint64_t filled = 0;  // the generation whose index was walked into the read cache
        // The set's next record, expanded, and its index key (in the generation's snapshot),
        // where a common step left the cursor: valid while aheadMark is the slot's mark.
        uint64_t aheadMark = kNoSet;
        MDB_val aheadKey{};
        std::vector<uint8_t> ahead;
    };

    // Moves the key's cursor to a set's first record, or to the record after its position:
    // after a write, or when the cursor went elsewhere. Gives the set a new mark.
    int Place(const Key& key, SetPlace& place, MDB_val& k, MDB_val& v) {
        if (!Fresh()) {
            return kNoCursor;
        }
        MDB_cursor* c = Cursor(key);
        if (c == nullptr) {
            return kNoCursor;
        }
        slots_[static_cast<size_t>(key.number)].mark = place.mark = ++placed_;
        place.plainLength =
            key.unique && place.rawPrefix.empty() ? place.table->recordLength : SetPlace::kNotPlain;
        const std::string& position = place.position;
        if (position.empty()) {
            k = MDB_val{place.prefix.size(), place.prefix.data()};
            return mdb_cursor_get(c, &k, &v, place.prefix.empty() ? MDB_FIRST : MDB_SET_RANGE);
        }
        k = MDB_val{position.size(), const_cast<char*>(position.data())};
        const int rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
        if (rc == 0 && k.mv_size == position.size() &&
            SameShortBytes(k.mv_data, position.data(), position.size())) {
            return mdb_cursor_get(c, &k, &v, MDB_NEXT);
        }
        return rc;
    }

    [[gnu::noinline]] int16_t PlaceAndArrive(const Table& table, const Key& key, SetPlace& place,
                                             void* record) {
        MDB_val k{};
        MDB_val v{};
        const int rc = Place(key, place, k, v);
        return Arrive(table, key, place, rc, k, v, record);
    }

    // What a step's cursor move `rc` (to `k`, `v`) delivers, whatever the key and the
    // record: the record there, or the next one past records outside a raw prefix; a busy
    // record; or the set's end.
    [[gnu::noinline]] int16_t Arrive(const Table& table, const Key& key, SetPlace& place, int rc,
                                     MDB_val k, MDB_val v, void* record) {
        CursorSlot& slot = slots_[static_cast<size_t>(key.number)];
        for (;;) {
            if (rc != 0 || !BeginsWith(k, place.prefix)) {
                slot.mark = kNoSet;  // past the set: the next step finds its place again
                return rc == 0 || rc == MDB_NOTFOUND ? XRB_NO_RECORD : XRB_STORAGE;
            }
            const uint8_t* data = nullptr;
            const int16_t status =
                key.unique ? Deliver(table, 0, v, data) : ByPrimary(table, key, k, data);
            if (status != XRB_OK) {
                slot.mark = kNoSet;
                return status;
            }
            if (!place.rawPrefix.empty() && !HasRawPrefix(key, place.rawPrefix, data)) {
                rc = mdb_cursor_get(slot.cursor, &k, &v, MDB_NEXT);
                continue;
            }
            if (LocksMayExist(table) && IsLocked(table, data)) {
                slot.mark = kNoSet;  // not passed: the next step comes back to it
                return XRB_BUSY;
            }
            HandOver(table.recordLength, place, k, data, record);
            return XRB_OK;
        }
    }

    // Moves the slot's cursor (which stands where the set's last step delivered) to the set's
    // next record and expands it into the slot's ahead record, starting the loads of the
    // records it refers to; when that is not a plain record of the set, the cursor stands
    // nowhere a step can go on from, and the next step places again.
    void ReadAhead(const SetPlace& place, CursorSlot& slot) {
        MDB_val k{};
        MDB_val v{};
        const int rc = mdb_cursor_get(slot.cursor, &k, &v, MDB_NEXT);
        if (slot.ahead.size() < place.plainLength) {
            slot.ahead.resize(place.plainLength);
        }
        if (rc == 0 && BeginsWith(k, place.prefix) &&
            Expand(v.mv_data, v.mv_size, slot.ahead.data(), place.plainLength)) [[likely]] {
            slot.aheadMark = slot.mark;
            slot.aheadKey = k;
            PrefetchReferences(*place.table, slot.ahead.data());
            return;
        }
        slot.mark = kNoSet;
    }

    // Delivers the record the last step read ahead and moves the set's place there; its
    // references are loading since that step.
    void HandOverAhead(SetPlace& place, CursorSlot& slot, void* record) {
        const MDB_val& found = slot.aheadKey;
        assert(BeginsWith(found, place.prefix) && ComesAfter(found, place.position));
        std::memcpy(record, slot.ahead.data(), place.plainLength);
        MovePosition(place, found);
    }

    // Delivers the record `data`, found at index key `found`, and moves the set's place there.
    // The walk read the index key, which for a unique key lies just before its record; the
    // record of a duplicate is read as a find reads it.
    [[gnu::always_inline]] void HandOver(size_t length, SetPlace& place, const MDB_val& found,
                                         const uint8_t* data, void* record) {
        assert(BeginsWith(found, place.prefix) && ComesAfter(found, place.position));
        std::memcpy(record, data, length);
        PrefetchReferences(*place.table, data);
        MovePosition(place, found);
    }

    void MovePosition(SetPlace& place, const MDB_val& found) {
        NoteWalked(found.mv_data);
        std::string& position = place.position;
        if (position.size() == found.mv_size) {
            CopyShortBytes(position.data(), found.mv_data, found.mv_size);
        } else {
            position.assign(static_cast<const char*>(found.mv_data), found.mv_size);
        }
    }

    // The records a walk's record refers to are what the caller finds next: their places in
    // the read cache start loading now, so that those finds wait for memory together instead
    // of one after another (a hint: it changes no answer).
    void PrefetchReferences(const Table& table, const uint8_t* record) const {
        for (const Reference& r : table.references) {
            cache_.Prefetch(r.keyNo, record + r.offset, r.size, generation_);
        }
    }

#ifndef NDEBUG
    // Invariant 2: a set delivers its records in index key order, each once.
    static bool ComesAfter(const MDB_val& found, const std::string& position) {
        const std::string_view key(static_cast<const char*>(found.mv_data), found.mv_size);
        return position.empty() || key > std::string_view(position);
    }

    // Invariant 3: what the cache answered for a key value is what the snapshot holds
    // (`record` nullptr: no record).
    bool SnapshotHolds(const Table& table, const Key& key, const uint8_t* keyValue,
                       const uint8_t* record) {
        uint8_t encoded[kMaxIndexKey];
        EncodeKeyValue(key, keyValue, encoded);
        MDB_val k{key.length, encoded};
        MDB_val v{};
        const int rc = mdb_get(txn_, db_.Index(key), &k, &v);
        if (record == nullptr) {
            return rc == MDB_NOTFOUND;
        }
        std::vector<uint8_t> read(table.recordLength);
        return rc == 0 && Expand(v.mv_data, v.mv_size, read.data(), table.recordLength) &&
               std::memcmp(read.data(), record, table.recordLength) == 0;
    }
#endif

    static bool HasRawPrefix(const Key& key, const std::string& rawPrefix, const uint8_t* record) {
        uint8_t raw[kMaxIndexKey];
        KeyValueOfRecord(key, record, raw);
        return std::memcmp(raw, rawPrefix.data(), rawPrefix.size()) == 0;
    }

    // Whether the kept snapshot still shows the newest committed state: commonly one load of
    // the folder's commit word, unchanged since the snapshot was found current.
    bool Current() { return CurrentAt(commits_.Word()); }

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
        const uint64_t word = commits_.Word();
        if (CurrentAt(word)) {
            return true;
        }
        if (txn_ == nullptr) {
            if (db_.BeginTransaction(MDB_RDONLY, &txn_) != 0) {
                txn_ = nullptr;
                return false;
            }
            live_ = true;
        } else {
            if (live_) {
                mdb_txn_reset(txn_);
                live_ = false;
            }
            live_ = db_.RenewTransaction(txn_) == 0;
        }
        if (db_.mapMoves() != mapMoves_) [[unlikely]] {
            mapMoves_ = db_.mapMoves();
            trim_.Remapped(DataFd(db_.env()));
        }
        snapshot_ = live_ ? mdb_txn_id(txn_) : 0;
        snapshotWord_ = live_ ? word : CommitNews::kUnsettled;
        ++generation_;
        return live_;
    }

    // Invariant 1: a snapshot kept is the one taken, and what points into it was made in it.
    bool KeptSnapshot() const { return live_ && mdb_txn_id(txn_) == snapshot_; }

    // Counts a read for the map's trim; every so often it measures.
    void CountRead() {
        if (trim_.Due()) [[unlikely]] {
            Trim();
        }
    }

    // Notes what a set walked for the map's trim, which measures every so often.
    void NoteWalked(const void* at) {
        if (trim_.NoteWalked(at)) [[unlikely]] {
            Trim();
        }
    }

    [[gnu::noinline]] void Trim() { trim_.Check(); }

    MDB_cursor* Cursor(const Key& key) {
        CursorSlot& slot = slots_[static_cast<size_t>(key.number)];
        if (slot.cursor == nullptr) {
            if (mdb_cursor_open(txn_, db_.Index(key), &slot.cursor) != 0) {
                slot.cursor = nullptr;
                return nullptr;
            }
        } else if (slot.generation != generation_) {
            if (mdb_cursor_renew(txn_, slot.cursor) != 0) {
                return nullptr;
            }
        } else {
            assert(KeptSnapshot());
            return slot.cursor;
        }
        slot.generation = generation_;
        slot.mark = kNoSet;
        return slot.cursor;
    }

    // Once finds by a table's primary key have read a good part of it one B-tree search at a
    // time, one walk of its index reads the rest into the read cache at the cost of a cursor
    // step each: what a find would read in this snapshot, so invariant 3 holds. Only keys of
    // integers, whose record bytes are the only value that finds each record.
    void FillWhenWorthIt(const Table& table, const Key& key) {
        const size_t known = cache_.Count(key.number, generation_);
        if (known < kFillAfter || (known & (known - 1)) != 0) [[likely]] {
            return;  // asked again as the count doubles
        }
        CursorSlot& slot = slots_[static_cast<size_t>(key.number)];
        if (slot.filled == generation_ || &key != &PrimaryKey(table) || !AllIntegers(key)) {
            return;
        }
        MDB_stat stat;
        if (mdb_stat(txn_, db_.Index(key), &stat) != 0 || known * kFillShare < stat.ms_entries ||
            !cache_.CouldHold(stat.ms_entries)) {
            return;
        }
        MDB_cursor* c = Cursor(key);
        if (c == nullptr) {
            return;
        }
        slot.filled = generation_;
        slot.mark = kNoSet;  // no set's place
        Bump(g_speed.tableFills);
        // Expanded apart: expanded_ holds the record the find that asked has just found.
        std::vector<uint8_t> record(table.recordLength);
        if (!FillExpanded(table, key, c, stat.ms_entries, record.data())) {
            FillStored(table, key, c, record.data());
        }
    }

    // The table's records expanded into the read cache's array by id, when their stored forms
    // are too long for its slots and the budget has room for them all: false when not (the
    // key's entries then let go, if they were); a walk that meets a damaged record or a
    // failed step leaves the key holding nothing. `record` takes each record on its way.
    bool FillExpanded(const Table& table, const Key& key, MDB_cursor* c, size_t records,
                      uint8_t* record) {
        uint8_t value[ReadCache::kMaxKeyBytes];
        MDB_val k{};
        MDB_val v{};
        if (mdb_cursor_get(c, &k, &v, MDB_LAST) != 0 ||
            !Expand(v.mv_data, v.mv_size, record, table.recordLength)) {
            return false;
        }
        KeyValueOfRecord(key, record, value);  // the largest id: the index orders the ids
        if (!cache_.HoldExpanded(key.number, value, key.length, generation_, records,
                                 table.recordLength)) {
            return false;
        }
        int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST);
        for (; rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
            if (!Expand(v.mv_data, v.mv_size, record, table.recordLength)) {
                break;  // a find of it reports the fault
            }
            KeyValueOfRecord(key, record, value);
            if (!cache_.RememberExpanded(key.number, value, key.length, record)) {
                cache_.Forget(key.number);
                return false;  // an id the index orders elsewhere (below zero)
            }
        }
        if (rc == MDB_NOTFOUND) {
            cache_.HeldAll(key.number);
        } else {
            cache_.Forget(key.number);
        }
        return true;
    }

    // The table's stored forms into the read cache, where the walk leaves them.
    void FillStored(const Table& table, const Key& key, MDB_cursor* c, uint8_t* record) {
        uint8_t value[ReadCache::kMaxKeyBytes];
        MDB_val k{};
        MDB_val v{};
        for (int rc = mdb_cursor_get(c, &k, &v, MDB_FIRST); rc == 0;
             rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
            if (!Expand(v.mv_data, v.mv_size, record, table.recordLength)) {
                return;  // a find of it reports the fault
            }
            KeyValueOfRecord(key, record, value);
            cache_.Remember(key.number, value, key.length, generation_,
                            static_cast<const uint8_t*>(v.mv_data), v.mv_size);
        }
    }

    static bool AllIntegers(const Key& key) {
        if (key.length > ReadCache::kMaxKeyBytes) {
            return false;
        }
        for (const Segment& segment : key.segments) {
            if (segment.type == FieldType::Char || segment.type == FieldType::Text) {
                return false;
            }
        }
        return true;
    }

    // The record a read found in its stored form `v`, expanded into expanded_.
    int16_t Deliver(const Table& table, int rc, const MDB_val& v, const uint8_t*& record) {
        if (rc == MDB_NOTFOUND) {
            return XRB_NO_RECORD;
        }
        if (rc != 0 || !Expand(v.mv_data, v.mv_size, expanded_.data(), table.recordLength)) {
            return XRB_STORAGE;
        }
        record = expanded_.data();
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
        MDB_val v{};
        const int rc = mdb_get(txn_, db_.Index(primary), &k, &v);
        return Deliver(table, rc == MDB_NOTFOUND ? MDB_CORRUPTED : rc, v, record);
    }

    static constexpr size_t kSlots = 512;
    static constexpr int kNoCursor = MDB_PANIC;  // a cursor move that could not be made
    static constexpr uint64_t kNoSet = ~uint64_t{0};
    // How much of the map may stay resident before walks let their pages go (see MapTrim);
    // the pages that lookups come back to stay whatever their size: they are page cache.
    static constexpr size_t kResidentMapCap = size_t{46} << 20;
    // The read cache's budget (QLMDB_READ_CACHE_MB): private memory, so under the report's
    // 64 MB with room for the rest.
    static constexpr size_t kReadCacheMiB = 48;
    // A table is walked into the cache once finds have read at least 1/kFillShare of its
    // records, and kFillAfter at the least.
    static constexpr size_t kFillShare = 16;
    static constexpr size_t kFillAfter = 1024;
    Database& db_;
    CommitNews::Reader commits_;
    MapTrim trim_;
    MDB_txn* txn_ = nullptr;
    bool live_ = false;
    size_t snapshot_ = 0;  // the id of the write transaction the snapshot shows
    // The commit word when the snapshot was last found current; kUnsettled when none is live.
    uint64_t snapshotWord_ = CommitNews::kUnsettled;
    uint64_t generation_ = 0;
    uint64_t mapMoves_ = 0;  // the database's count of map moves that trim_ knows of
    // A cursor per key number, opened on first use, with the snapshot it was last renewed
    // in and whose set's step left it where it is: the mark given to that set when it last
    // found its place (from placed_, so no two placings share one and none is a new set's 0),
    // kNoSet when it stands nowhere a set can go on from.
    std::array<CursorSlot, kSlots> slots_{};
    uint64_t placed_ = 0;
    ReadCache cache_;  // keyed finds of the current snapshot (generation_)
    // The record last read, expanded from its stored form: what Find points at until the
    // next call, and what a set step copies out.
    std::vector<uint8_t> expanded_;
};

}  // namespace

std::unique_ptr<Storage> MakeLmdbStorage(Database& db) {
    return std::make_unique<LmdbStorage>(db);
}

}  // namespace qlmdb::internal
