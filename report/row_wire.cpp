// A row on the wire: its numbers and the lengths of its texts in one fixed head, then the
// texts one after the other. Both ends are this program on this machine, so the head goes
// as it lies in memory.
#include "report/row_wire.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

enum Flag : uint8_t {
    kCodeFromDatabase = 1,
    kDescriptionFromDatabase = 2,
    kIncludeInsurance = 4,
};

struct RowHead {
    int32_t billingType;
    int32_t primaryPlanId;
    int32_t secondaryPlanId;
    DateNum procDate;
    DateNum entryDate;
    int32_t amountCents;
    uint8_t flags;
    std::array<uint16_t, 12> lengths;
};

// The row's texts, in the order of the wire, for reading and for writing.
template <typename Texts>
auto TextsOf(Texts& t) {
    return std::array{&t.procDate,    &t.entryDate,       &t.guarantor,
                      &t.patient,     &t.procedureCode,   &t.description,
                      &t.tooth,       &t.surface,         &t.amount,
                      &t.provider,    &t.primaryPlanName, &t.secondaryPlanName};
}

}  // namespace

void AppendRow(std::string& wire, const ReportRow& row) {
    const RowTexts& t = row.texts;
    RowHead head{t.billingType,
                 t.primaryPlanId,
                 t.secondaryPlanId,
                 row.procDate,
                 row.entryDate,
                 row.amountCents,
                 static_cast<uint8_t>((t.procedureCodeFromDatabase ? kCodeFromDatabase : 0) |
                                      (t.descriptionFromDatabase ? kDescriptionFromDatabase : 0) |
                                      (t.includeInsurance ? kIncludeInsurance : 0)),
                 {}};
    const auto texts = TextsOf(t);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The texts come from fixed record fields, far shorter than a length's 16 bits.
        head.lengths[i] = static_cast<uint16_t>(std::min<size_t>(texts[i]->size(), UINT16_MAX));
    }
    wire.append(reinterpret_cast<const char*>(&head), sizeof head);
    for (size_t i = 0; i < texts.size(); ++i) {
        wire.append(texts[i]->data(), head.lengths[i]);
    }
}

bool TakeRow(std::string_view& wire, ReportRow& row) {
    RowHead head{};
    if (wire.size() < sizeof head) {
        return false;
    }
    std::memcpy(&head, wire.data(), sizeof head);
    size_t size = sizeof head;
    for (const uint16_t length : head.lengths) {
        size += length;
    }
    if (wire.size() < size) {
        return false;
    }
    RowTexts& t = row.texts;
    t.billingType = head.billingType;
    t.primaryPlanId = head.primaryPlanId;
    t.secondaryPlanId = head.secondaryPlanId;
    t.procedureCodeFromDatabase = (head.flags & kCodeFromDatabase) != 0;
    t.descriptionFromDatabase = (head.flags & kDescriptionFromDatabase) != 0;
    t.includeInsurance = (head.flags & kIncludeInsurance) != 0;
    row.procDate = head.procDate;
    row.entryDate = head.entryDate;
    row.amountCents = head.amountCents;
    size_t at = sizeof head;
    const auto texts = TextsOf(t);
    for (size_t i = 0; i < texts.size(); ++i) {
        *texts[i] = wire.substr(at, head.lengths[i]);
        at += head.lengths[i];
    }
    wire.remove_prefix(size);
    return true;
}
