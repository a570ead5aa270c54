/*
 * Learns references by comparing each missed key value with the last record seen of every table.
 * Saw keeps that record, Missed counts the fields whose bytes equal the value, and From gives out
 * the fields with enough hits. A table that Saw was never called for takes no part in the
 * comparison.
 */
#include "pg_references.h"

#include <algorithm>
#include <cstring>

#include "pg_schema.h"

namespace qlmdb::internal::pg {
namespace {

// A field holds a key value by chance now and then; a reference holds it on every record.
constexpr int kHitsToTrust = 3;

}  // namespace

void References::Saw(const Table& table, const uint8_t* record) {
    last_[PlaceOf(table)].assign(record, record + table.recordLength);
}

std::vector<const Table*> References::Missed(const Table& target, const Key& key,
                                             const uint8_t* keyValue) {
    std::vector<const Table*> trusted;
    if (!key.unique || key.segments.size() != 1 ||
        std::all_of(keyValue, keyValue + key.length, [](uint8_t b) { return b == 0; })) {
        return trusted;  // a zero refers to nothing, and many fields hold one
    }
    const Segment& segment = key.segments[0];
    for (const Table& source : Tables()) {
        const std::vector<uint8_t>& last = last_[PlaceOf(source)];
        if (last.empty()) {
            continue;
        }
        for (const Field& field : source.fields) {
            // The key's own field in its own table is no reference; another field of that table
            // may still be one.
            const bool ownKey = &source == &target && field.offset == segment.offset;
            if (ownKey || field.size != key.length || field.type != segment.type ||
                std::memcmp(last.data() + field.offset, keyValue, key.length) != 0) {
                continue;
            }
            auto known =
                std::find_if(references_.begin(), references_.end(), [&](const FieldReference& r) {
                    return r.source == &source && r.offset == field.offset && r.key == &key;
                });
            if (known == references_.end()) {
                references_.push_back(FieldReference{&source, field.offset, &key});
                // Looked up again because push_back may move the vector and leave older iterators
                // invalid.
                known = references_.end() - 1;
            }
            // Equality, not >=, so a field reports its table once, on the third hit, and not on
            // later ones.
            if (++known->hits == kHitsToTrust) {
                trusted.push_back(&source);
            }
        }
    }
    return trusted;
}

// The pointers lead into references_, so they hold only until Missed adds an entry.
std::vector<const FieldReference*> References::From(const Table& source) const {
    std::vector<const FieldReference*> from;
    for (const FieldReference& reference : references_) {
        if (reference.source == &source && reference.hits >= kHitsToTrust) {
            from.push_back(&reference);
        }
    }
    return from;
}

// One hit is enough here, unlike in From.
bool References::Counted(const Table& source) const {
    return std::any_of(
        references_.begin(), references_.end(),
        [&](const FieldReference& reference) { return reference.source == &source; });
}

}  // namespace qlmdb::internal::pg
