// The library's audit call: the program's entries reach the suite's trail.
#include <cstring>
#include <string>
#include <vector>

#include "corvane/audit.h"
#include "qlm32.h"

extern "C" int32_t QLM_AuditAppend(const QlmAuditField* fields, int16_t count, char* reason,
                                   int16_t reasonSize) {
    std::vector<corvane::AuditField> entry;
    for (int16_t i = 0; i < count; ++i) {
        // A null value is stored as empty text, but a name must not be null, since a std::string
        // is built straight from it.
        entry.push_back({fields[i].name, fields[i].value != nullptr ? fields[i].value : "",
                         fields[i].isNumber != 0});
    }
    std::string why;
    // Exceptions must not cross into C callers, so a failure becomes the return value 0 plus a
    // reason.
    try {
        return static_cast<int32_t>(corvane::AppendAuditEntry(entry));
    } catch (const std::exception& error) {
        why = error.what();
    }
    if (reason != nullptr && reasonSize > 0) {
        // Leaves room for the terminator: with reasonSize 8, a 20-character reason is cut to 7 and
        // a 5-character one is copied whole.
        const std::size_t length =
            why.size() < static_cast<std::size_t>(reasonSize) ? why.size() : reasonSize - 1u;
        std::memcpy(reason, why.data(), length);
        reason[length] = '\0';
    }
    return 0;
}
