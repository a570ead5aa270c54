// Row texts of the resource list control. Name fields are copied into terminated buffers
// first: a stored record need not terminate a field that fills its size.
#include "lbrsc/rsc_texts.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/names_money.h"
#include "lbrsc/fee_schedules.h"

namespace {

// Turns a resource record into the short strings its row shows, each cut to fit a fixed buffer
// supplied by the caller. The template deduces the buffer size from the array, so limits follow
// the constants in the header. Nothing is kept between calls. The status column has two separate
// functions, one for the shown text and one for the sort word, and their tests differ.
template <std::size_t N>
void CopyText(std::string_view from, char (&to)[N]) {
    // One byte is kept back for the terminator: with N = 5, "ABCDEF" is stored as "ABCD".
    const std::size_t length = from.size() < N - 1 ? from.size() : N - 1;
    std::memcpy(to, from.data(), length);
    to[length] = '\0';
}

}  // namespace

void RscIdText(const ResourceRecord& record, char (&text)[kRscIdTextSize]) {
    CopyText(record.id().substr(0, resource_record::kIdShown), text);
}

void RscNameText(const ResourceRecord& record, char (&text)[kRscNameTextSize]) {
    char lastName[resource_record::kLastNameSize + 1];
    char firstName[resource_record::kFirstNameSize + 1];
    char middleInitial[resource_record::kMiddleInitialSize + 1];
    CopyText(record.lastName(), lastName);
    CopyText(record.firstName(), firstName);
    CopyText(record.middleInitial(), middleInitial);
    text[0] = '\0';
    PersonNameToText(text, lastName, firstName, middleInitial, kRscNameTextSize);
}

void RscTitleText(const ResourceRecord& record, char (&text)[kRscTitleTextSize]) {
    CopyText(record.title(), text);
}

void RscStatusText(const ResourceRecord& record, bool showFeeSchedule,
                   char (&text)[kRscStatusTextSize]) {
    const char* word = " ";
    // This test comes before the inactive one, so with fee schedules shown an inactive provider
    // still gets its schedule.
    if (showFeeSchedule && record.kind() == resource_record::kProvider) {
        // The stored index counts from 0 and the shown number from 1, so index 0 gives "1. " and
        // the name, cut to 23 characters.
        const int number = record.feeSchedule() + 1;
        char name[kFeeScheduleNameSize] = {};
        GetFeeScheduleName(number, name, sizeof name);
        std::snprintf(text, sizeof text, "%d. %s", number, name);
        return;
    }
    if (record.inactive() == 1) {
        word = "Inactive";
    } else if (record.kind() == resource_record::kProvider) {
        word = record.providerClass() == 0   ? "Primary"
               : record.providerClass() == 1 ? "Secondary"
                                             : " ";
    } else if (record.kind() == resource_record::kStaff) {
        word = "Staff";
    }
    CopyText(word, text);
}

const char* RscStatusSortWord(const ResourceRecord& record) {
    // Any non-zero byte counts here, while the shown text needs exactly 1.
    if (record.inactive() != 0) {
        return "Inactive";
    }
    if (record.kind() == resource_record::kProvider) {
        return record.providerClass() == 0 ? "Primary" : "Secondary";
    }
    if (record.kind() == resource_record::kStaff) {
        return "Staff";
    }
    return " ";
}
