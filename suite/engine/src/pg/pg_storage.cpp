// Reads over the server: a find is one prepared statement that also answers whether the
// record is locked; a set reads its records in pages by keyset, from after the last key it
// read on past its prefix (the next set on the key starts in them), and pages grow as the
// set goes on, so that a long walk costs few round trips, and once they are at their
// largest the next is read while this one is delivered. A page is good until news of a
// commit to its table, or of a lock, arrives. The other tables' records that a page refers to
// are fetched with it, one statement per key (pg_fetched_rows.h, by the references that
// pg_references.h learns), so that its finds ask nothing; a table whose asking has cost as
// much as reading it whole would (pg_whole_reads.h) is read whole, up to a size, and answered
// locally until news of a commit to it arrives. Kept and fetched records' locks come from a
// local lock set.
#include "pg_storage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cache_limits.h"
#include "key_codec.h"
#include "pg_fetched_rows.h"
#include "pg_lock_set.h"
#include "pg_news.h"
#include "pg_references.h"
#include "pg_schema.h"
#include "pg_table_cache.h"
#include "pg_whole_reads.h"
#include "qlmdb32.h"
#include "speed_counters.h"

namespace qlmdb::internal::pg {
namespace {

Param Bytes(const std::string& s) {
    return Param{s.data(), static_cast<int>(s.size())};
}

const LockHints& NoLockHints() {
    // Locks are checked by the statements themselves: the caller never asks IsLocked.
    static const LockHints none{};
    return none;
}

// The most bytes that a session's kept tables take in all (QLMDB_TABLE_CACHE_MB, in MiB;
// 0 keeps none): a report's private memory stays under 64 MB with 500,000 patients kept.
size_t TableCacheLimit() {
    return MebibytesFromEnvironment("QLMDB_TABLE_CACHE_MB", 48);
}

class ServerStorage final : public Storage {
  public:
    explicit ServerStorage(Connection& connection)
        : Storage(NoLockHints()), c_(connection), cacheLimit_(TableCacheLimit()) {
        // Listening first: no commit or lock after what the caches and lock set read is missed.
        c_.Run(std::string("LISTEN ") + kNewsChannel);
        seenLocal_ = LocalNews().load(std::memory_order_acquire);
    }

    int16_t Find(const Table& table, const Key& key, const uint8_t* keyValue,
                 const uint8_t*& record) override {
        TakeNews();
        uint8_t encoded[kMaxIndexKey];
        EncodeKeyValue(key, keyValue, encoded);
        const std::string value(reinterpret_cast<const char*>(encoded), key.length);
        try {
            if (TableCache* cache = KeptCache(table)) {  // never the log's: the common case first
                return FindKept(*cache, table, key, value, record);
            }
            if (!IsLog(table)) {
                if (const std::optional<int16_t> answer = FindFetched(table, key, value, record)) {
                    return *answer;
                }
                // A miss: it may make a reference trusted, which fetches what it refers to.
                for (const Table* source : references_.Missed(table, key, keyValue)) {
                    FetchForLast(*source);
                }
                if (const std::optional<int16_t> answer = FindFetched(table, key, value, record)) {
                    return *answer;
                }
                if (TableCache* cache = Whole(table, WholeReads::kRoundTrip)) {
                    return FindKept(*cache, table, key, value, record);
                }
            }
        } catch (const std::exception&) {
            return XRB_STORAGE;
        }
        Prepare(table, key);
        const std::string end = KeyRangeEnd(value);
        const std::string number = std::to_string(key.number);
        Result r = key.unique ? c_.Execute("f" + number, {Bytes(value)})
                              : c_.Execute("d" + number, {Bytes(value), Bytes(end)});
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            return XRB_STORAGE;
        }
        if (PQntuples(r.get()) == 0) {
            return XRB_NO_RECORD;
        }
        if (!RecordFromRaw(table, PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0),
                           found_.data())) {
            return XRB_STORAGE;
        }
        if (*PQgetvalue(r.get(), 0, 1) != 0) {
            return XRB_BUSY;
        }
        Saw(table, found_.data());
        record = found_.data();
        return XRB_OK;
    }

    int16_t Next(SetPlace& place, void* record) override {
        TakeNews();
        const Table& table = *place.table;
        const Key& key = *place.key;
        try {
            if (TableCache* cache = KeptCache(table)) {
                return NextCached(*cache, place, record);
            }
        } catch (const std::exception&) {
            return XRB_STORAGE;
        }
        Page* page = PageOf(place);
        if (page == nullptr && place.position.empty()) {
            page = WindowFor(place);
        }
        for (;;) {
            if (page == nullptr || page->next == page->count) {
                if (page != nullptr && page->count < page->limit) {
                    return XRB_NO_RECORD;  // the page reached the end of the index
                }
                try {
                    const double pageCost =
                        WholeReads::kRoundTrip + NextLimit(page, key) * WholeReads::kFetchedRow;
                    if (TableCache* cache = IsLog(table) ? nullptr : Whole(table, pageCost)) {
                        return NextCached(*cache, place, record);
                    }
                } catch (const std::exception&) {
                    return XRB_STORAGE;
                }
                page = Fetch(place, page);
                if (page == nullptr) {
                    return XRB_STORAGE;
                }
                if (page->count == 0) {
                    return XRB_NO_RECORD;
                }
            }
            PGresult* rows = page->rows.get();
            const int row = page->next;
            const char* indexKey = PQgetvalue(rows, row, 0);
            const auto indexLength = static_cast<size_t>(PQgetlength(rows, row, 0));
            if (indexLength < place.prefix.size() ||
                std::memcmp(indexKey, place.prefix.data(), place.prefix.size()) != 0) {
                return XRB_NO_RECORD;  // past the prefix: the rest may serve the next set
            }
            uint8_t* data = found_.data();
            if (!RecordFromRaw(table, PQgetvalue(rows, row, 1), PQgetlength(rows, row, 1), data)) {
                page->Drop();
                return XRB_STORAGE;
            }
            if (!place.rawPrefix.empty() && !HasRawPrefix(key, place.rawPrefix, data)) {
                ++page->next;  // passed over, the place stays at the last record delivered
                continue;
            }
            if (*PQgetvalue(rows, row, 2) != 0) {
                page->Drop();  // not passed: the next step asks the server again
                return XRB_BUSY;
            }
            Saw(table, data);
            LoadAhead(table, *page, row);
            std::memcpy(record, data, table.recordLength);
            place.position.assign(indexKey, indexLength);
            page->expect = place.position;
            ++page->next;
            return XRB_OK;
        }
    }

    bool IsLocked(const Table&, const uint8_t*) override { return false; }

    void Idle() override {}

  private:
    // What a session knows of a table: its records when it keeps them, or that it is too
    // large to keep; and whether it has asked the server for any.
    struct Kept {
        std::unique_ptr<TableCache> cache;
        bool tooLarge = false;
        bool asked = false;  // the server was asked for its records
    };

    // The table's records when they are kept locally; nullptr when not (yet), and for the log.
    TableCache* KeptCache(const Table& table) { return kept_[PlaceOf(table)].cache.get(); }

    // Charges what asking the server for records of `table` is about to cost; once that has
    // paid for reading it whole, the table is read whole and kept (when the limit can hold
    // it) and returned in place of the asking. Throws Error(Storage).
    TableCache* Whole(const Table& table, double micros) {
        return WholeWhen(table, Room(table) > 0 && whole_.Charge(c_, table, micros));
    }

    // What the limit leaves for keeping `table`: 0 once it was found too large, or when the
    // kept tables fill the limit (nothing is charged then, since nothing could be bought).
    size_t Room(const Table& table) const {
        if (kept_[PlaceOf(table)].tooLarge) {
            return 0;
        }
        size_t used = 0;
        for (const Kept& other : kept_) {
            used += other.cache ? other.cache->bytes() : 0;
        }
        return cacheLimit_ - std::min(used, cacheLimit_);
    }

    // The table read whole and kept now when `due` and the limit can hold it; what is kept
    // of it. Throws Error(Storage).
    TableCache* WholeWhen(const Table& table, bool due) {
        Kept& kept = kept_[PlaceOf(table)];
        kept.asked = true;
        if (const size_t room = Room(table); due && room > 0) {
            kept.cache = TableCache::Load(c_, table, room);
            kept.tooLarge = !kept.cache;
            if (kept.cache) {
                Bump(g_speed.tablesReadWhole);
                fetched_.Forget(table.number);
            }
        }
        UpdateLearning();
        return kept.cache.get();
    }

    // Where a table's references lead (the key, and its table's place in Tables()), looked
    // up in the dictionary once per process rather than on every delivered record.
    struct ReferenceTarget {
        uint16_t offset;
        const Key& key;
        size_t place;
    };
    static const std::vector<ReferenceTarget>& ReferenceTargetsOf(const Table& table) {
        static const std::vector<std::vector<ReferenceTarget>> targets = [] {
            std::vector<std::vector<ReferenceTarget>> all(Tables().size());
            for (const Table& source : Tables()) {
                for (const Reference& reference : source.references) {
                    if (const Key* key = KeyByNumber(reference.keyNo)) {
                        all[PlaceOf(source)].push_back(
                            {reference.offset, *key, PlaceOf(*TableForNumber(key->number))});
                    }
                }
            }
            return all;
        }();
        return targets[PlaceOf(table)];
    }

    int16_t FindKept(TableCache& cache, const Table& table, const Key& key,
                     const std::string& value, const uint8_t*& record) {
        const TableCache::Row* row =
            key.unique ? cache.Exact(key, value) : cache.First(key, value, {});
        if (row == nullptr) {
            return XRB_NO_RECORD;
        }
        if (locks_.IsLocked(c_, table, row->id)) {
            return XRB_BUSY;
        }
        cache.Copy(*row, found_.data());
        Saw(table, found_.data());
        record = found_.data();
        return XRB_OK;
    }

    // The answer from the records fetched for the pages; none when they do not know it.
    std::optional<int16_t> FindFetched(const Table& table, const Key& key, const std::string& value,
                                       const uint8_t*& record) {
        int32_t id = 0;
        switch (fetched_.Look(key, value, found_.data(), id)) {
            case FetchedRows::Answer::Unknown:
                return std::nullopt;
            case FetchedRows::Answer::Absent:
                return XRB_NO_RECORD;
            case FetchedRows::Answer::Found:
                break;
        }
        if (locks_.IsLocked(c_, table, id)) {
            return XRB_BUSY;
        }
        Saw(table, found_.data());
        record = found_.data();
        return XRB_OK;
    }

    // A record delivered or found: what the references are learned from, while a table
    // that was asked for is not kept (the finds then have something to learn).
    void Saw(const Table& table, const uint8_t* record) {
        if (learning_) {
            references_.Saw(table, record);
        }
    }

    void UpdateLearning() {
        learning_ = std::any_of(kept_.begin(), kept_.end(),
                                [](const Kept& kept) { return kept.asked && !kept.cache; });
    }

    // Fetches the records that `records` (whole records of `source`, of `page` or fetched
    // for one) refer to and the session neither keeps nor fetched already: one statement per
    // key they are found by, and so on for what those refer to, up to a depth (a log entry's
    // coverage, and the coverage's plan). A table that asking has paid for is read whole
    // instead. Throws Error(Storage).
    void FetchReferences(const Table& source, const std::vector<std::string>& records, int depth,
                         const WholeReads::Page* page) {
        if (depth > 0) {
            lastFetched_[PlaceOf(source)] = records;
        }
        const std::vector<const FieldReference*> references = references_.From(source);
        std::vector<const Key*> done;
        for (const FieldReference* reference : references) {
            const Key& key = *reference->key;
            const Table& target = *TableForNumber(key.number);
            if (std::find(done.begin(), done.end(), &key) != done.end() || KeptCache(target)) {
                continue;
            }
            done.push_back(&key);
            const std::vector<std::string> values = Unfetched(key, references, records);
            if (values.empty()) {
                continue;
            }
            const bool due =
                Room(target) > 0 &&
                (page != nullptr
                     ? whole_.ChargeForPage(c_, target, values.size(), *page)
                     : whole_.Charge(c_, target,
                                     WholeReads::kRoundTrip + static_cast<double>(values.size()) *
                                                                  WholeReads::kFetchedRow));
            if (WholeWhen(target, due)) {
                continue;
            }
            const bool deeper = depth < kDeepestReference && references_.Counted(target);
            const std::vector<std::string> fetched =
                fetched_.Fetch(c_, target, key, values, deeper);
            if (deeper) {
                FetchReferences(target, fetched, depth + 1, nullptr);
            }
        }
    }

    // The values of `key` that `records` refer to through `references` (those by the key
    // among them) and the session has not fetched: encoded, each once.
    std::vector<std::string> Unfetched(const Key& key,
                                       const std::vector<const FieldReference*>& references,
                                       const std::vector<std::string>& records) {
        const auto byKey = [&](const FieldReference* reference) { return reference->key == &key; };
        const auto fields =
            static_cast<size_t>(std::count_if(references.begin(), references.end(), byKey));
        fetched_.MakeRoom(key, records.size() * fields);
        std::vector<std::string> values;
        std::unordered_set<std::string> wanted;
        uint8_t encoded[kMaxIndexKey];
        for (const FieldReference* reference : references) {
            if (!byKey(reference)) {
                continue;
            }
            for (const std::string& r : records) {
                EncodeKeyValue(key, reinterpret_cast<const uint8_t*>(r.data()) + reference->offset,
                               encoded);
                std::string value(reinterpret_cast<const char*>(encoded), key.length);
                if (!fetched_.Knows(key, value) && wanted.insert(value).second) {
                    values.push_back(std::move(value));
                }
            }
        }
        return values;
    }

    int16_t NextCached(TableCache& cache, SetPlace& place, void* record) {
        const Table& table = *place.table;
        const Key& key = *place.key;
        std::string after = place.position;
        for (;;) {
            const TableCache::Row* row = cache.First(key, place.prefix, after);
            if (row == nullptr) {
                return XRB_NO_RECORD;
            }
            cache.Copy(*row, found_.data());
            if (!place.rawPrefix.empty() && !HasRawPrefix(key, place.rawPrefix, found_.data())) {
                after = std::string(row->indexKey);  // passed over, the place stays
                continue;
            }
            if (locks_.IsLocked(c_, table, row->id)) {
                return XRB_BUSY;  // not passed: the next step reads it again
            }
            std::memcpy(record, found_.data(), table.recordLength);
            place.position = row->indexKey;
            return XRB_OK;
        }
    }

    // A page of a set: rows (_k, _raw, locked) in key order, every row of the index from
    // its lower bound to its last row (to the index's end when it has fewer than `limit`).
    struct Page {
        uint64_t mark = 0;  // the set's mark; 0 when the slot is free
        int16_t table = 0;
        int16_t key = 0;
        Result rows;
        int count = 0;
        int next = 0;
        int limit = 0;
        std::string from;           // the lower bound: its rows are >= from, or > from when
        bool fromIncluded = false;  // not included
        std::string expect;         // the set's position while this page is where it stands
        uint64_t used = 0;
        void Drop() {
            mark = 0;
            rows.reset();
        }
    };

    // Starts loading, for the kept tables, what the page's next rows refer to: the records of
    // the row after this one (their slots were loaded a step before), the slots of the row
    // after that, so that each load has a row's work in which to arrive. The first row of a
    // page starts its own slots' and the next row's. Hints: they change no answer.
    void LoadAhead(const Table& table, const Page& page, int row) {
        if (row == 0) {
            LoadReferences(table, page, 0, &TableCache::Prefetch);
            LoadReferences(table, page, 1, &TableCache::Prefetch);
        }
        LoadReferences(table, page, row + 1, &TableCache::PrefetchRecord);
        LoadReferences(table, page, row + 2, &TableCache::Prefetch);
    }

    void LoadReferences(const Table& table, const Page& page, int row,
                        void (TableCache::*load)(const Key&, std::string_view) const) {
        if (row >= page.count) {
            return;
        }
        const char* raw = PQgetvalue(page.rows.get(), row, 1);
        const auto rawLength = static_cast<size_t>(PQgetlength(page.rows.get(), row, 1));
        for (const ReferenceTarget& target : ReferenceTargetsOf(table)) {
            if (const TableCache* cache = kept_[target.place].cache.get()) {
                // The field as the padded record holds it: a raw record ends at its last
                // byte that is not zero.
                uint8_t field[kMaxIndexKey] = {};
                if (target.offset < rawLength) {
                    std::memcpy(field, raw + target.offset,
                                std::min<size_t>(target.key.length, rawLength - target.offset));
                }
                uint8_t encoded[kMaxIndexKey];
                EncodeKeyValue(target.key, field, encoded);
                (cache->*load)(target.key, std::string_view(reinterpret_cast<const char*>(encoded),
                                                            target.key.length));
            }
        }
    }

    static constexpr int kFirstPage = 32;
    static constexpr int kLargestPage = 1024;
    static constexpr size_t kPages = 16;
    // A log entry refers to a coverage, which refers to a plan.
    static constexpr int kDeepestReference = 2;

    // The size of the page that follows `done` (nullptr at a set's start). A set starts
    // small, unless the session's last page of its key came full at the largest size: a walk
    // that goes on elsewhere (a report job's next days) goes on with the pages it had.
    int NextLimit(const Page* done, const Key& key) const {
        if (done != nullptr) {
            return std::min(done->limit * 2, kLargestPage);
        }
        return walkedLong_[static_cast<size_t>(key.number)] ? kLargestPage : kFirstPage;
    }

    // Prepares the key's statements on first use.
    void Prepare(const Table& table, const Key& key) {
        bool& prepared = prepared_[static_cast<size_t>(key.number)];
        if (prepared) {
            return;
        }
        prepared = true;
        const std::string from = " FROM " + TableName(table) + " t WHERE t." + KeyColumn(key);
        const std::string order = " ORDER BY t." + KeyColumn(key);
        const std::string locked = LockedCondition(table);
        const std::string n = std::to_string(key.number);
        const std::string k = "t." + KeyColumn(key);
        if (key.unique) {
            c_.Prepare("f" + n, "SELECT t._raw, " + locked + from + " = $1");
        } else {
            c_.Prepare("d" + n, "SELECT t._raw, " + locked + from + " >= $1 AND " + k + " < $2" +
                                    order + " LIMIT 1");
        }
        const std::string page = "SELECT " + k + ", t._raw, " + locked + from;
        // Pages read on past the set's prefix: what follows serves the sets started next.
        c_.Prepare("s" + n, page + " >= $1" + order + " LIMIT $2::integer");
        c_.Prepare("n" + n, page + " > $1" + order + " LIMIT $2::integer");
    }

    // A page read for an earlier set on the same key that holds every row from the start
    // of this new set's prefix on (or every row to the index's end), placed there: the set
    // starts without a round trip.
    Page* WindowFor(SetPlace& place) {
        for (Page& page : pages_) {
            if (page.mark == 0 || page.table != place.table->number ||
                page.key != place.key->number) {
                continue;
            }
            const int order = page.from.compare(place.prefix);
            if (order > 0 || (order == 0 && !page.fromIncluded)) {
                continue;
            }
            PGresult* rows = page.rows.get();
            int low = 0;
            int high = page.count;
            while (low < high) {  // the first row at or above the prefix
                const int mid = (low + high) / 2;
                const std::string_view k(PQgetvalue(rows, mid, 0),
                                         static_cast<size_t>(PQgetlength(rows, mid, 0)));
                if (k < std::string_view(place.prefix)) {
                    low = mid + 1;
                } else {
                    high = mid;
                }
            }
            // A full page whose rows all come before the prefix does not say what follows
            // them: the rows between its end and the prefix are not this set's.
            if (low == page.count && page.count == page.limit) {
                continue;
            }
            page.next = low;
            page.mark = place.mark = ++placed_;
            page.expect = place.position;
            page.used = ++uses_;
            return &page;
        }
        return nullptr;
    }

    Page* PageOf(const SetPlace& place) {
        for (Page& page : pages_) {
            if (page.mark != 0 && page.mark == place.mark && page.expect == place.position) {
                page.used = ++uses_;
                return &page;
            }
        }
        return nullptr;
    }

    // The set's next page: after the last row of `done` (its page, read to its end), or
    // after the set's position when it has none, or from its prefix at its start.
    Page* Fetch(SetPlace& place, Page* done) {
        const Key& key = *place.key;
        Prepare(*place.table, key);
        const int limit = NextLimit(done, key);
        const std::string after =
            done != nullptr && done->count > 0 ? LastKeyOf(*done) : place.position;
        Result r = TakeAhead(*place.table, key, after, limit);
        if (!r) {
            const std::string limitText = std::to_string(limit);
            const Param limitParam{limitText.c_str(), 0, true};
            const std::string n = std::to_string(key.number);
            r = after.empty() ? c_.Execute("s" + n, {Bytes(place.prefix), limitParam})
                              : c_.Execute("n" + n, {Bytes(after), limitParam});
        }
        Page* page = done != nullptr ? done : FreeSlot();
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            page->Drop();
            return nullptr;
        }
        if (done == nullptr) {
            place.mark = ++placed_;
        }
        page->mark = place.mark;
        page->table = place.table->number;
        page->key = key.number;
        page->rows = std::move(r);
        page->count = PQntuples(page->rows.get());
        page->next = 0;
        page->limit = limit;
        walkedLong_[static_cast<size_t>(key.number)] = limit == kLargestPage && page->count == limit;
        page->fromIncluded = after.empty();
        page->from = after.empty() ? place.prefix : after;
        page->expect = place.position;
        page->used = ++uses_;
        lastPage_[PlaceOf(*place.table)] = LastPage{page, &key};
        whole_.Paged(*place.table, static_cast<size_t>(page->count));
        try {
            if (learning_ && page->count > 0) {
                const std::string lastKey = LastKeyOf(*page);
                const WholeReads::Page walked{*place.table, key, lastKey,
                                              static_cast<size_t>(page->count)};
                FetchReferences(*place.table, RecordsOf(*place.table, *page), 0, &walked);
            }
        } catch (const std::exception&) {
            page->Drop();
            return nullptr;
        }
        if (limit == kLargestPage && page->count == limit) {
            SendAhead(*place.table, key, page);
        }
        return page;
    }

    // A long walk reads its next page while it delivers this one: the server works on it
    // meanwhile. It is asked for as the walk would ask at the page's end, and dropped as a
    // page is, by news.
    void SendAhead(const Table& table, const Key& key, const Page* page) {
        ahead_.after = LastKeyOf(*page);
        const std::string limitText = std::to_string(kLargestPage);
        const Param limitParam{limitText.c_str(), 0, true};
        ahead_.table = table.number;
        ahead_.key = key.number;
        const std::string n = std::to_string(key.number);
        ahead_.sent = c_.Send("n" + n, {Bytes(ahead_.after), limitParam});
        if (ahead_.sent) {
            Bump(g_speed.pagesReadAhead);
        }
    }

    // The page read ahead when it is the one asked for: only a walk that read a page of
    // the largest size to its end asks for it. nullptr otherwise; one read ahead for another
    // place, or before news (DropPages), is dropped.
    Result TakeAhead(const Table& table, const Key& key, const std::string& after, int limit) {
        if (!ahead_.sent) {
            return nullptr;
        }
        ahead_.sent = false;
        Result r = c_.Collect();
        if (ahead_.table != table.number || ahead_.key != key.number || ahead_.after != after ||
            limit != kLargestPage) {
            return nullptr;
        }
        return r;
    }

    // A reference from `source` is trusted now: the records of the page read last from it,
    // or of what was fetched last of it, are fetched by it (the ones they refer to through
    // the references trusted before are known already). Throws Error(Storage).
    void FetchForLast(const Table& source) {
        const LastPage& last = lastPage_[PlaceOf(source)];
        if (last.page != nullptr && last.page->mark != 0 && last.page->table == source.number) {
            const std::string lastKey = LastKeyOf(*last.page);
            const WholeReads::Page walked{source, *last.key, lastKey, 0};  // its rows counted
            FetchReferences(source, RecordsOf(source, *last.page), 0, &walked);
        } else {
            FetchReferences(source, std::vector<std::string>(lastFetched_[PlaceOf(source)]), 1,
                            nullptr);
        }
    }

    // The records of a page, whole.
    static std::vector<std::string> RecordsOf(const Table& table, const Page& page) {
        std::vector<std::string> records;
        std::vector<uint8_t> record(table.recordLength);
        for (int row = 0; row < page.count; ++row) {
            if (RecordFromRaw(table, PQgetvalue(page.rows.get(), row, 1),
                              PQgetlength(page.rows.get(), row, 1), record.data())) {
                records.emplace_back(reinterpret_cast<const char*>(record.data()), record.size());
            }
        }
        return records;
    }

    // The index key of a page's last row (it has one).
    static std::string LastKeyOf(const Page& page) {
        PGresult* rows = page.rows.get();
        return std::string(PQgetvalue(rows, page.count - 1, 0),
                           static_cast<size_t>(PQgetlength(rows, page.count - 1, 0)));
    }

    Page* FreeSlot() {
        Page* oldest = &pages_[0];
        for (Page& page : pages_) {
            if (page.mark == 0) {
                return &page;
            }
            if (page.used < oldest->used) {
                oldest = &page;
            }
        }
        oldest->Drop();
        return oldest;
    }

    static bool HasRawPrefix(const Key& key, const std::string& rawPrefix, const uint8_t* record) {
        uint8_t raw[kMaxIndexKey];
        KeyValueOfRecord(key, record, raw);
        return std::memcmp(raw, rawPrefix.data(), rawPrefix.size()) == 0;
    }

    // Drops what news makes stale: this process's own writes and locks, and the
    // notifications of the server that arrived so far (no round trip).
    void TakeNews() {
        const uint64_t local = LocalNews().load(std::memory_order_acquire);
        if (local != seenLocal_) {
            seenLocal_ = local;
            Forget(0);
        }
        // Reading the connection costs a system call: at most once a millisecond, so that a
        // report's millions of kept finds do not pay for it each; and the clock is looked at
        // every few calls only, which a find would pay for too.
        if (++callsSinceClock_ < kCallsPerClock) {
            return;
        }
        callsSinceClock_ = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - newsAsked_ < kNewsInterval) {
            return;
        }
        newsAsked_ = now;
        bool lost = false;
        for (const std::string& news : c_.Notifications(lost)) {
            if (news == kLockNews) {
                DropPages(0);
                locks_.MarkStale();
            } else {
                Forget(static_cast<int16_t>(std::atoi(news.c_str())));
            }
        }
        if (lost) {
            Forget(0);
        }
    }

    // Drops the pages and the kept records of table `tableNo`; for 0 (news that may be of
    // any table or lock) those of every table, and the lock set.
    void Forget(int16_t tableNo) {
        DropPages(tableNo);
        for (size_t t = 0; t < kept_.size(); ++t) {
            if (tableNo == 0 || Tables()[t].number == tableNo) {
                kept_[t].cache.reset();
            }
        }
        fetched_.Forget(tableNo);
        for (size_t t = 0; t < lastFetched_.size(); ++t) {
            if (tableNo == 0 || Tables()[t].number == tableNo) {
                lastFetched_[t].clear();
            }
        }
        UpdateLearning();
        if (tableNo == 0) {
            locks_.MarkStale();
        }
    }

    // Drops the pages of table `tableNo`, or all of them for 0. A page read ahead goes with
    // them, even one asked for where the walk will ask again: it was read before the news.
    void DropPages(int16_t tableNo) {
        for (Page& page : pages_) {
            if (tableNo == 0 || page.table == tableNo) {
                page.Drop();
            }
        }
        if (tableNo == 0 || ahead_.table == tableNo) {
            ahead_.table = 0;  // taken and dropped when the walk next asks
        }
    }

    Connection& c_;
    const size_t cacheLimit_;
    std::vector<Kept> kept_ = std::vector<Kept>(Tables().size());  // by place in Tables()
    WholeReads whole_;
    References references_;
    FetchedRows fetched_;
    // By place in Tables(): the page read last of a table (and the key it walks), and the
    // records fetched last.
    struct LastPage {
        const Page* page = nullptr;
        const Key* key = nullptr;
    };
    std::vector<LastPage> lastPage_ = std::vector<LastPage>(Tables().size());
    std::vector<std::vector<std::string>> lastFetched_ =
        std::vector<std::vector<std::string>>(Tables().size());
    bool learning_ = false;
    LockSet locks_;
    std::array<bool, 512> prepared_{};  // by key number
    std::array<bool, 512> walkedLong_{};  // by key number: its last page came full, largest
    // The record of the last find or set step, padded to its length (what a find answers
    // points here).
    std::vector<uint8_t> found_ = std::vector<uint8_t>(LongestRecordLength());
    std::array<Page, kPages> pages_{};
    struct Ahead {
        bool sent = false;
        int16_t table = 0;
        int16_t key = 0;
        std::string after;  // the page asked for starts after this key
    } ahead_;
    uint64_t placed_ = 0;
    uint64_t uses_ = 0;
    uint64_t seenLocal_ = 0;
    static constexpr std::chrono::milliseconds kNewsInterval{1};
    static constexpr unsigned kCallsPerClock = 16;
    unsigned callsSinceClock_ = kCallsPerClock;  // the first call reads the news
    std::chrono::steady_clock::time_point newsAsked_{};
};

}  // namespace

std::unique_ptr<Storage> MakeServerStorage(Connection& connection) {
    return std::make_unique<ServerStorage>(connection);
}

}  // namespace qlmdb::internal::pg
