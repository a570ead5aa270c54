// The report options' range checks and their messages, and the reading of a provider bound.
#include "report/options_check.h"

#include <cstring>

#include "desktop.h"

namespace {

// Letter case ignored, as provider IDs are compared for the range check (the filter itself
// keeps case); bytes compare unsigned, so that an ID with a letter of the code page above
// 127 sorts after the plain letters.
int CompareIgnoringCase(const char* left, const char* right) {
    for (;; ++left, ++right) {
        const int l = static_cast<unsigned char>(*left);
        const int r = static_cast<unsigned char>(*right);
        const int a = l >= 'A' && l <= 'Z' ? l - 'A' + 'a' : l;
        const int b = r >= 'A' && r <= 'Z' ? r - 'A' + 'a' : r;
        if (a != b || a == 0) {
            return a - b;
        }
    }
}

bool IsAll(const char (&bound)[kProviderBoundSize]) {
    return std::strncmp(bound, kAllProviders, sizeof bound) == 0;
}

}  // namespace

OptionsRefusal CheckReportOptions(const ReportOptions& options) {
    if (options.fromDate > options.toDate) {
        return {OptionsMessage::InvalidDateRange, OptionsField::FromDate};
    }
    if (!IsAll(options.fromProvider) && !IsAll(options.toProvider)) {
        // The bounds are terminated within their fields: TakeProviderBound fills them.
        char from[kProviderBoundSize + 1] = {};
        char to[kProviderBoundSize + 1] = {};
        std::memcpy(from, options.fromProvider, sizeof options.fromProvider);
        std::memcpy(to, options.toProvider, sizeof options.toProvider);
        if (CompareIgnoringCase(from, to) > 0) {
            return {OptionsMessage::RangeOrder, OptionsField::FromProvider};
        }
    }
    if (options.fromBillingType != 0 && options.toBillingType != 0 &&
        options.fromBillingType > options.toBillingType) {
        return {OptionsMessage::RangeOrder, OptionsField::FromBillingType};
    }
    return {};
}

void ShowOptionsRefusal(HWND owner, const OptionsRefusal& refusal) {
    switch (refusal.message) {
        case OptionsMessage::InvalidDateRange:
            MessageBox(owner, "Invalid Date Range", "Error", QLM_MB_OK);
            break;
        case OptionsMessage::RangeOrder:
            QLM_MessageByNumber(owner, QLM_KIND_RANGE, QLM_MSG_RANGE_ORDER, 0, 0, 0);
            break;
        case OptionsMessage::None:
            break;
    }
}

void TakeProviderBound(std::string_view text, char (&bound)[kProviderBoundSize]) {
    std::memset(bound, 0, sizeof bound);
    if (text.empty()) {
        text = kAllProviders;
    }
    text.copy(bound, sizeof bound - 1);
}
