// Records built and read by field name through the engine's data dictionary.
#include "tests/support/record_builder.h"

#include <limits>

namespace daybrook::testing {
namespace {

// Writes and reads single fields of a raw record, taking their offset, size and type from the
// dictionary. The constructors look the table up by name or number and size the buffer to its
// record length. Set and the getters then go through FieldOf, so an unknown table or field throws
// std::invalid_argument instead of touching wrong bytes. Integers are stored with the lowest byte
// first.
const qlmdb::Table& TableOrThrow(const qlmdb::Table* table, const std::string& what) {
    if (table == nullptr) {
        throw std::invalid_argument("no table " + what);
    }
    return *table;
}

const qlmdb::Field& FieldOf(const qlmdb::Table& table, std::string_view name) {
    const qlmdb::Field* field = qlmdb::FindField(table, name);
    if (field == nullptr) {
        throw std::invalid_argument("no field " + std::string(name) + " in " +
                                    std::string(table.name));
    }
    return *field;
}

bool IsUnsigned(const qlmdb::Field& field) {
    return field.type == qlmdb::FieldType::UInt8;
}

// The values an integer field holds. Char takes a signed or an unsigned byte, as a char
// literal of the suite's code page may be either.
bool Fits(const qlmdb::Field& field, int64_t value) {
    switch (field.type) {
        case qlmdb::FieldType::Int8:
            return value >= std::numeric_limits<int8_t>::min() &&
                   value <= std::numeric_limits<int8_t>::max();
        case qlmdb::FieldType::UInt8:
            return value >= 0 && value <= std::numeric_limits<uint8_t>::max();
        // Accepts -128 to 255, so that both readings of a byte pass: -23 and 233 store the same
        // bits.
        case qlmdb::FieldType::Char:
            return value >= std::numeric_limits<int8_t>::min() &&
                   value <= std::numeric_limits<uint8_t>::max();
        case qlmdb::FieldType::Int16:
            return value >= std::numeric_limits<int16_t>::min() &&
                   value <= std::numeric_limits<int16_t>::max();
        case qlmdb::FieldType::Int32:
        case qlmdb::FieldType::Date:
            return value >= std::numeric_limits<int32_t>::min() &&
                   value <= std::numeric_limits<int32_t>::max();
        // Text fields hold no integer, which makes the integer Set refuse them.
        case qlmdb::FieldType::Text:
            return false;
    }
    return false;
}

}  // namespace

RecordBuilder::RecordBuilder(std::string_view tableName)
    : table_(&TableOrThrow(qlmdb::TableByName(tableName), std::string(tableName))),
      data_(table_->recordLength) {}

RecordBuilder::RecordBuilder(int16_t tableNo)
    : table_(&TableOrThrow(qlmdb::TableByNumber(tableNo), std::to_string(tableNo))),
      data_(table_->recordLength) {}

RecordBuilder& RecordBuilder::Set(std::string_view field, int64_t value) {
    const qlmdb::Field& f = FieldOf(*table_, field);
    // Checked before a byte is written, so a refused value leaves the record as it was.
    if (!Fits(f, value)) {
        throw std::invalid_argument(std::to_string(value) + " does not fit field " +
                                    std::string(field));
    }
    // In a two-byte field 513 becomes the bytes 1, 2 and -2 becomes FE, FF.
    for (size_t i = 0; i < f.size; ++i) {
        data_[f.offset + i] = static_cast<std::byte>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return *this;
}

RecordBuilder& RecordBuilder::Set(std::string_view field, std::string_view text) {
    const qlmdb::Field& f = FieldOf(*table_, field);
    if (f.type != qlmdb::FieldType::Text || text.size() > f.size) {
        throw std::invalid_argument("\"" + std::string(text) + "\" does not fit field " +
                                    std::string(field));
    }
    // Cleared first so that a shorter text leaves no tail of a longer one. A text that fills the
    // field has no zero after it.
    std::memset(data_.data() + f.offset, 0, f.size);
    std::memcpy(data_.data() + f.offset, text.data(), text.size());
    return *this;
}

// Works on any record laid out as table describes, not only on one made by a builder. The caller
// must see to it that the memory reaches the end of the field.
int64_t RecordBuilder::IntOf(const qlmdb::Table& table, const void* record,
                             std::string_view field) {
    const qlmdb::Field& f = FieldOf(table, field);
    if (f.type == qlmdb::FieldType::Text) {
        throw std::invalid_argument("field " + std::string(field) + " is a text");
    }
    const auto* p = static_cast<const uint8_t*>(record) + f.offset;
    uint64_t v = 0;
    for (size_t i = 0; i < f.size; ++i) {
        v |= uint64_t{p[i]} << (8 * i);
    }
    // Char reads back as 0 to 255, so a Char set to -1 is returned as 255.
    const bool isSigned = !IsUnsigned(f) && f.type != qlmdb::FieldType::Char;
    if (isSigned && (v >> (8 * f.size - 1)) != 0) {
        // Copies the sign into the upper bytes: FE, FF gives 0xFFFE, its bit 15 is set, and
        // filling the bits from 16 up with ones makes it -2.
        v |= ~uint64_t{0} << (8 * f.size);
    }
    return static_cast<int64_t>(v);
}

int64_t RecordBuilder::GetInt(std::string_view field) const {
    return IntOf(*table_, data_.data(), field);
}

std::string RecordBuilder::GetText(std::string_view field) const {
    const qlmdb::Field& f = FieldOf(*table_, field);
    if (f.type != qlmdb::FieldType::Text) {
        throw std::invalid_argument("field " + std::string(field) + " is no text");
    }
    const char* p = reinterpret_cast<const char*>(data_.data()) + f.offset;
    // The length is bounded by the field, since a full one has no closing zero.
    return std::string(p, strnlen(p, f.size));
}

}  // namespace daybrook::testing
