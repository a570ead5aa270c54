// For the report's tests: procedure-log and related records built field by field at the
// offsets the report reads.
#pragma once

#include <cstring>
#include <string_view>

#include "report/records.h"

namespace report_test {

template <typename Record>
void PutText(Record& record, int offset, std::string_view text) {
    std::memcpy(record.bytes + offset, text.data(), text.size());
}

struct LogFields {
    char recordType = 'f';
    uint8_t payClass = 0;
    uint8_t subType = 0;
    int32_t patientId = 0;
    int32_t guarantorId = 0;
    int32_t linkId = 0;
    std::string_view providerId = "";
};

inline ProcLogRecord MakeLog(const LogFields& f) {
    ProcLogRecord log{};
    record_bytes::WriteInt32(log.bytes, 2, f.patientId);
    record_bytes::WriteInt32(log.bytes, 10, f.guarantorId);
    log.bytes[14] = static_cast<uint8_t>(f.recordType);
    record_bytes::WriteInt32(log.bytes, 20, f.linkId);
    log.bytes[32] = f.payClass;
    log.bytes[33] = f.subType;
    PutText(log, 34, f.providerId);
    return log;
}

}  // namespace report_test
