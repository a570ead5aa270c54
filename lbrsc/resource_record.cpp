// Field reads of the provider table's ResourceRecord, bounded by the field sizes.
#include "lbrsc/resource_record.h"

#include <cstring>

std::int16_t ResourceRecord::feeSchedule() const noexcept {
    std::int16_t value;
    std::memcpy(&value, bytes_ + resource_record::kFeeSchedule, sizeof value);
    return value;
}

std::string_view ResourceRecord::Text(std::size_t offset, std::size_t size) const noexcept {
    const char* text = reinterpret_cast<const char*>(bytes_ + offset);
    return std::string_view(text, strnlen(text, size));
}
