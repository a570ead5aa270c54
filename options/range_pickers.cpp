// The options dialog's ">>" buttons: the pickers' answers turned into range field texts.
#include "options/range_pickers.h"

#include <cstring>
#include <utility>

#include "db/table_desc.h"
#include "pickers/billing_type_picker.h"
#include "pickers/resource_picker.h"
#include "report/report_options.h"
#include "resources/dialog_items.h"

namespace {

constexpr int kProviders = 1;
constexpr std::uint8_t kBillingTypes = 1;
// What is read of a provider field for the picker, and the picker's work buffer.
constexpr int kProviderFieldRead = 29;
constexpr int kProviderWorkSize = 256;

RangePickers& Pickers() {
    static RangePickers pickers{SelectResource, SelectBillingType};
    return pickers;
}

}  // namespace

void SetRangePickers(RangePickers pickers) {
    Pickers().selectResource =
        pickers.selectResource ? std::move(pickers.selectResource) : SelectResource;
    Pickers().selectBillingType =
        pickers.selectBillingType ? std::move(pickers.selectBillingType) : SelectBillingType;
}

void PickProviderInto(HWND dialog, HINSTANCE instance, int control) {
    char work[kProviderWorkSize] = {};
    win::GetDlgItemText(dialog, control, work, kProviderFieldRead + 1);
    if (std::strcmp(work, kAllProviders) == 0 || work[0] == '\0') {
        // The picker then starts without a current provider.
        std::memset(work, 0, sizeof work);
    }
    const std::int32_t chosen = Pickers().selectResource(dialog, instance, kProviders, work, 1);
    if (chosen == kAllResourcesValue) {
        win::SetDlgItemText(dialog, control, kAllProviders);
    } else if (chosen != 0) {
        char id[5] = {};
        const auto packed = static_cast<std::uint32_t>(chosen);
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>((packed >> (8 * i)) & 0xFF);
            if (c == '\0' || c == ' ') {
                break;
            }
            id[i] = c;
        }
        win::SetDlgItemText(dialog, control, id);
    }
    win::SetFocus(win::GetDlgItem(dialog, control));
}

void PickBillingTypeInto(HWND dialog, HINSTANCE instance, int control) {
    const std::int16_t chosen =
        Pickers().selectBillingType(dialog, instance, DefinitionTable, kBillingTypes);
    if (chosen > 0) {
        win::SetDlgItemInt(dialog, control, static_cast<unsigned>(chosen), false);
    } else if (chosen == 0) {
        win::SetDlgItemText(dialog, control, kAllProviders);
    }
    win::SetFocus(win::GetDlgItem(dialog, control));
}
