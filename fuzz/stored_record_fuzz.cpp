// Fuzz target: the engine's stored form of records. Arbitrary bytes as a stored copy (a
// damaged page) are expanded only within the record and read only within the copy, and what
// expands comes back from its own stored form; arbitrary bytes as a record come back byte
// for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "suite/engine/src/stored_record.h"

using qlmdb::internal::Compact;
using qlmdb::internal::Expand;
using qlmdb::internal::ExpandedLength;
using qlmdb::internal::ExpandKnown;

namespace {

// Expands `stored` (exactly its bytes on the heap, so that a read past them is caught) into
// a record of `length`; the record when it expands.
bool ExpandExactly(const std::vector<uint8_t>& stored, size_t length, std::vector<uint8_t>& out) {
    out.assign(length, 0xa5);
    const std::vector<uint8_t> copy(stored);
    if (!Expand(copy.data(), copy.size(), out.data(), length)) {
        return false;
    }
    out.resize(length);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t length = 1 + (size_t{data[0]} << 8 | data[1]) % 700;
    const std::vector<uint8_t> bytes(data + 2, data + size);

    std::vector<uint8_t> record;
    if (ExpandExactly(bytes, length, record)) {
        if (ExpandedLength(bytes.data(), bytes.size()) != length) {
            std::abort();  // the length a message names is not what expanded
        }
        std::vector<uint8_t> again;
        const std::string own = Compact(record.data(), length);
        if (!ExpandExactly(std::vector<uint8_t>(own.begin(), own.end()), length, again) ||
            again != record) {
            std::abort();
        }
    }

    if (!bytes.empty()) {
        const std::string stored = Compact(bytes.data(), bytes.size());
        std::vector<uint8_t> back;
        if (!ExpandExactly(std::vector<uint8_t>(stored.begin(), stored.end()), bytes.size(),
                           back) ||
            back != bytes) {
            std::abort();
        }
        std::vector<uint8_t> known(bytes.size());
        ExpandKnown(stored.data(), known.data(), bytes.size());
        if (std::memcmp(known.data(), bytes.data(), bytes.size()) != 0) {
            std::abort();
        }
    }
    return 0;
}
