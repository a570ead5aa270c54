// The records a session fetched by key for the pages it read: the ones a page's records refer
// to that the session does not keep, asked for in one statement per key (`_k = ANY($1)`,
// binary), and the key values that statement found no record for. Good until news of a
// commit to their table, as kept records are; at most kMostRows a key, in two generations:
// when the newer is full, the older is let go and the newer becomes the older, so that what
// the last pages needed stays.
#ifndef QLMDB_PG_FETCHED_ROWS_H
#define QLMDB_PG_FETCHED_ROWS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class FetchedRows {
  public:
    // Some pages' worth of references: flat memory at any practice size.
    static constexpr size_t kMostRows = 32768;

    enum class Answer { Unknown, Absent, Found };

    // What was fetched for `value` (the encoded key value) of `key`. For Found, the record
    // (padded to its length) is in `out` and its _id in `id`.
    Answer Look(const Key& key, std::string_view value, uint8_t* out, int32_t& id) const;

    // Whether `value` of `key` was fetched already (found or not).
    bool Knows(const Key& key, std::string_view value) const;

    // Makes room for `count` more values of `key`: when they would pass the newer
    // generation's half of kMostRows, the older one goes (before the values to fetch are
    // chosen, so that none of those a page needs is let go after).
    void MakeRoom(const Key& key, size_t count);

    // Fetches the records of `table` whose `key` is one of `values` (encoded, distinct, none
    // known), in one statement; returns them, whole, when `whole` (for what they refer to
    // in turn). Throws Error(Storage).
    std::vector<std::string> Fetch(Connection& connection, const Table& table, const Key& key,
                                   const std::vector<std::string>& values, bool whole);

    // Lets go of what was fetched of table `tableNo`, or of every table for 0.
    void Forget(int16_t tableNo);

  private:
    struct Row {
        int32_t id = 0;
        std::string form;  // the stored form (stored_record.h); empty when absent
        bool found = false;
    };
    using Rows = std::unordered_map<std::string, Row>;  // by encoded key value
    struct ByKey {
        const Table* table = nullptr;
        Rows newer;
        Rows older;
    };
    // The row fetched for `value` of `key`; nullptr when none was.
    const Row* Held(const Key& key, std::string_view value) const;

    std::unordered_map<int16_t, ByKey> byKey_;  // by key number
};

}  // namespace qlmdb::internal::pg

#endif
