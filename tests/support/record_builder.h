// For tests: a practice record built and read by field name, laid out as the engine's data
// dictionary stores it (little-endian integers, zero-padded texts), so that no test restates
// an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qlmdb/dictionary.h"

namespace daybrook::testing {

// A zero-filled record of one table, e.g.
//   RecordBuilder("Patient").Set("patientId", 7).Set("lastName", "Smith").Bytes()
// Every call throws std::invalid_argument for a table or field the dictionary does not know,
// an integer that does not fit its field, a text set on an integer field or the other way
// round, and a text longer than its field. A text as long as its field fills it with no
// terminator.
class RecordBuilder {
  public:
    // The table by its name ("Patient", or "PatientTable") or by its own number (19).
    explicit RecordBuilder(std::string_view tableName);
    explicit RecordBuilder(int16_t tableNo);

    // An integer, date or one-byte character field.
    RecordBuilder& Set(std::string_view field, int64_t value);
    // A text field; the rest of the field is zeroed.
    RecordBuilder& Set(std::string_view field, std::string_view text);

    // The value of an integer, date or character field (signed unless the field is UInt8 or
    // Char), and the text of a text field up to its first zero byte.
    int64_t GetInt(std::string_view field) const;
    std::string GetText(std::string_view field) const;

    const qlmdb::Table& table() const { return *table_; }
    // The record's bytes, valid while the builder lives and is not set again.
    std::span<const std::byte> Bytes() const { return data_; }
    // The record as a buffer for the engine to fill.
    std::byte* data() { return data_.data(); }

    // The record as a view of the program's own layout (a struct of one byte array as long
    // as the record, such as report/records.h's); throws when the lengths differ.
    template <typename View>
    View As() const {
        if (sizeof(View) != data_.size()) {
            throw std::invalid_argument("a view of another length than " +
                                        std::string(table_->name));
        }
        View view;
        std::memcpy(&view, data_.data(), sizeof view);
        return view;
    }

    // The integer field of a record of table that the engine wrote at record.
    static int64_t IntOf(const qlmdb::Table& table, const void* record, std::string_view field);

  private:
    const qlmdb::Table* table_;
    std::vector<std::byte> data_;
};

}  // namespace daybrook::testing
