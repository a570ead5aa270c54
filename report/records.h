// The practice records that the report reads, as typed read-only views over the fixed byte
// buffers the engine fills: little-endian integers at fixed offsets, and texts that end at
// their zero byte or at the end of their field, whichever comes first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "db/table_desc.h"
#include "qlm32.h"

namespace record_bytes {

inline int32_t ReadInt32(const uint8_t* bytes, int offset) {
    const uint8_t* p = bytes + offset;
    const uint32_t value =
        uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return static_cast<int32_t>(value);
}

// The text of a field of size bytes at offset: up to its zero byte, never past the field.
inline std::string_view ReadText(const uint8_t* bytes, int offset, int size) {
    const char* start = reinterpret_cast<const char*>(bytes + offset);
    const void* zero = std::memchr(start, 0, static_cast<size_t>(size));
    const size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start) : size;
    return {start, length};
}

// Writes value at offset in record layout (little-endian); for key values and test records.
inline void WriteInt32(uint8_t* bytes, int offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace record_bytes

// One entry of the procedure log: a charted procedure or a ledger transaction. Read in sets
// on the procedure-date or the entry-date key with the day's 4-byte DateNum.
struct ProcLogRecord {
    static constexpr int kLength = 165;
    static constexpr int16_t kProcDateKey = kProcLogProcDateKey;
    static constexpr int16_t kEntryDateKey = kProcLogEntryDateKey;
    static constexpr int16_t kKeyLength = 4;
    static constexpr int kProviderIdSize = 4;

    uint8_t bytes[kLength];

    int32_t patientId() const { return record_bytes::ReadInt32(bytes, 2); }
    int32_t guarantorId() const { return record_bytes::ReadInt32(bytes, 10); }
    char recordType() const { return static_cast<char>(bytes[14]); }
    DateNum procDate() const { return record_bytes::ReadInt32(bytes, 16); }
    int32_t linkId() const { return record_bytes::ReadInt32(bytes, 20); }
    int32_t coverageId() const { return record_bytes::ReadInt32(bytes, 28); }
    uint8_t payClass() const { return bytes[32]; }
    uint8_t subType() const { return bytes[33]; }
    // The 4 bytes of the provider's ID; the field has no terminator of its own.
    std::string_view providerId() const {
        return record_bytes::ReadText(bytes, 34, kProviderIdSize);
    }
    int32_t amount() const { return record_bytes::ReadInt32(bytes, 40); }
    DateNum entryDate() const { return record_bytes::ReadInt32(bytes, 56); }
    uint8_t toothCode1() const { return bytes[85]; }
    uint8_t toothCode2() const { return bytes[86]; }
    std::string_view surfaceText() const { return record_bytes::ReadText(bytes, 87, 20); }
    uint8_t toothCode3() const { return bytes[107]; }
};

// A patient or a guarantor. Fetched by its id key with the 4-byte patient id.
struct PatientRecord {
    static constexpr int kLength = 558;
    static constexpr int16_t kIdKey = kPatientIdKey;
    static constexpr int16_t kKeyLength = 4;

    uint8_t bytes[kLength];

    // The name fields keep their zero bytes, so that they go to the name text as they are.
    std::string_view lastName() const { return record_bytes::ReadText(bytes, 10, 21); }
    std::string_view firstName() const { return record_bytes::ReadText(bytes, 31, 16); }
    std::string_view middleInitial() const { return record_bytes::ReadText(bytes, 47, 2); }
};

// A guarantor's account. Fetched by its guarantor key with the guarantor's 4-byte patient id.
struct AccountRecord {
    static constexpr int kLength = 144;
    static constexpr int16_t kGuarantorKey = kAccountGuarantorKey;
    static constexpr int16_t kKeyLength = 4;

    uint8_t bytes[kLength];

    uint8_t billingType() const { return bytes[142]; }
};

// A procedure code. Fetched by its id key with the 4-byte procedure code id.
struct ProcCodeRecord {
    static constexpr int kLength = 469;
    static constexpr int16_t kIdKey = kProcCodeIdKey;
    static constexpr int16_t kKeyLength = 4;

    uint8_t bytes[kLength];

    std::string_view codeText() const { return record_bytes::ReadText(bytes, 0, 60); }
    std::string_view description() const { return record_bytes::ReadText(bytes, 90, 102); }
    uint8_t toothInfo1() const { return bytes[192]; }
    uint8_t toothInfo2() const { return bytes[198]; }
};

// One named choice of a definition type. Fetched by its type-number key with the 2-byte value
// (type, number).
struct DefinitionRecord {
    static constexpr int kLength = 54;
    static constexpr int16_t kTypeNumberKey = kDefinitionTypeNumberKey;
    static constexpr int16_t kKeyLength = 2;

    uint8_t bytes[kLength];

    uint8_t defType() const { return bytes[0]; }
    uint8_t defNumber() const { return bytes[1]; }
    std::string_view defText() const { return record_bytes::ReadText(bytes, 2, 52); }
};

// An insurance coverage. Fetched by its id key with the 4-byte coverage id.
struct CoverageRecord {
    static constexpr int kLength = 468;
    static constexpr int16_t kIdKey = kCoverageIdKey;
    static constexpr int16_t kKeyLength = 4;

    uint8_t bytes[kLength];

    int32_t planId() const { return record_bytes::ReadInt32(bytes, 18); }
    int32_t secondaryCoverageId() const { return record_bytes::ReadInt32(bytes, 140); }
};

// An insurance plan. Fetched by its id key with the 4-byte plan id.
struct InsPlanRecord {
    static constexpr int kLength = 468;
    static constexpr int16_t kIdKey = kInsPlanIdKey;
    static constexpr int16_t kKeyLength = 4;

    uint8_t bytes[kLength];

    std::string_view planName() const { return record_bytes::ReadText(bytes, 10, 60); }
};
