// Which fields of which tables refer to which keys, learned from the finds a session makes:
// a find that had to ask the server for a key value that a field of the record read last
// from another table holds (the patient of the log entry just delivered) counts for that
// field. The dictionary's references are the log's only, and not all of a report's lookups
// (a payment's patient is its link, a coverage names its plan), which are what a page's
// records are fetched by. A field that holds the value by chance costs rows fetched for
// nothing, never an answer.
#ifndef QLMDB_PG_REFERENCES_H
#define QLMDB_PG_REFERENCES_H

#include <cstdint>
#include <vector>

#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

struct FieldReference {
    const Table* source;
    uint16_t offset;  // of the field in the source's records, key.length bytes
    const Key* key;   // the unique key of one segment that the field's value is found by
    int hits = 0;
};

class References {
  public:
    // `record` (the table's whole record) was delivered or found: the next miss compares
    // with it.
    void Saw(const Table& table, const uint8_t* record);

    // A find by `key` asked the server for `keyValue` (key.length bytes, record layout).
    // Returns the tables whose references this miss made trusted: the records read last
    // from them may be fetched by it now.
    std::vector<const Table*> Missed(const Table& target, const Key& key, const uint8_t* keyValue);

    // The references from `source` seen often enough to fetch by.
    std::vector<const FieldReference*> From(const Table& source) const;
    // Whether a miss counted for a field of `source` (whose records may then be fetched by
    // it, now or once it is trusted).
    bool Counted(const Table& source) const;

  private:
    std::vector<std::vector<uint8_t>> last_ = std::vector<std::vector<uint8_t>>(Tables().size());
    std::vector<FieldReference> references_;
};

}  // namespace qlmdb::internal::pg

#endif
