// The ">>" buttons of the options dialog: the provider and billing-type pickers, whose
// answers become the text of a range field, and the seam through which tests answer them.
#pragma once

#include <cstdint>
#include <functional>

#include "qlm32.h"

struct TableDesc;

// The pickers the options dialog opens, with the signatures of SelectResource and
// SelectBillingType.
struct RangePickers {
    std::function<std::int32_t(HWND owner, HINSTANCE instance, int kind, const char* currentId,
                               int offerAll)>
        selectResource;
    std::function<std::int16_t(HWND owner, HINSTANCE instance, const TableDesc& table,
                               std::uint8_t definitionType)>
        selectBillingType;
};

// Installs the pickers that the ">>" buttons open: main installs the real ones, tests their
// own. Until then, and for a member left empty, the button leaves its field as it is (the
// focus still goes to the field). Lives until the next call; single-threaded use only.
void SetRangePickers(RangePickers pickers);

// Opens the provider picker for provider field control of dialog and writes its answer:
// nothing chosen leaves the field, the all row (the packed ID "<ALL") gives "<ALL>", a
// provider its ID (up to 4 characters, cut at the first blank or zero). The focus goes back
// to the field.
void PickProviderInto(HWND dialog, HINSTANCE instance, int control);

// Opens the billing-type picker for billing-type field control of dialog and writes its
// answer: a number above 0 as decimal, 0 as "<ALL>", below 0 leaves the field. The focus
// goes to the field.
void PickBillingTypeInto(HWND dialog, HINSTANCE instance, int control);
