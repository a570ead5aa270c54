// The options dialog's ">>" buttons: the pickers' answers turned into range field texts.
#include "options/range_pickers.h"

#include <cstring>
#include <utility>

#include "db/table_desc.h"
#include "dialogs/dialog_items.h"
#include "report/report_options.h"

namespace {

constexpr int kProviders = 1;
constexpr std::uint8_t kBillingTypes = 1;
// What is read of a provider field for the picker, and the picker's work buffer.
constexpr int kProviderFieldRead = 29;
constexpr int kProviderWorkSize = 256;

// The picker's answer for its all row packs the first four characters of "<ALL>".
constexpr int kPackedIdLength = 4;

RangePickers& Pickers() {
    static RangePickers pickers;
    return pickers;
}

}  // namespace

void SetRangePickers(RangePickers pickers) {
    Pickers() = std::move(pickers);
}

void PickProviderInto(HWND dialog, HINSTANCE instance, int control) {
    char work[kProviderWorkSize] = {};
    win::GetDlgItemText(dialog, control, work, kProviderFieldRead + 1);
    if (std::strcmp(work, kAllProviders) == 0 || work[0] == '\0') {
        // The picker then starts without a current provider.
        std::memset(work, 0, sizeof work);
    }
    const std::int32_t chosen =
        Pickers().selectResource ? Pickers().selectResource(dialog, instance, kProviders, work, 1)
                                 : 0;
    if (chosen != 0) {
        char id[kPackedIdLength + 1] = {};
        const auto packed = static_cast<std::uint32_t>(chosen);
        for (int i = 0; i < kPackedIdLength; ++i) {
            const char c = static_cast<char>((packed >> (8 * i)) & 0xFF);
            if (c == '\0' || c == ' ') {
                break;
            }
            id[i] = c;
        }
        const bool allRow = std::strncmp(id, kAllProviders, kPackedIdLength) == 0;
        win::SetDlgItemText(dialog, control, allRow ? kAllProviders : id);
    }
    win::SetFocus(win::GetDlgItem(dialog, control));
}

void PickBillingTypeInto(HWND dialog, HINSTANCE instance, int control) {
    const std::int16_t chosen =
        Pickers().selectBillingType
            ? Pickers().selectBillingType(dialog, instance, DefinitionTable, kBillingTypes)
            : -1;
    if (chosen > 0) {
        win::SetDlgItemInt(dialog, control, static_cast<unsigned>(chosen), false);
    } else if (chosen == 0) {
        win::SetDlgItemText(dialog, control, kAllProviders);
    }
    win::SetFocus(win::GetDlgItem(dialog, control));
}
