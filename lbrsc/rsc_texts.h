// The texts of a resource row (ID, display name, status or fee schedule) and the words the
// status column sorts by.
#pragma once

#include <cstddef>

#include "lbrsc/resource_record.h"

// Sizes of the text buffers, terminator included.
inline constexpr std::size_t kRscIdTextSize = 5;      // "%-.4s" of the ID
inline constexpr std::size_t kRscNameTextSize = 37;   // the display name
inline constexpr std::size_t kRscTitleTextSize = 22;  // an operatory's title, 21 characters
inline constexpr std::size_t kRscStatusTextSize = 24;

// Column 0: at most four characters of the ID.
void RscIdText(const ResourceRecord& record, char (&text)[kRscIdTextSize]);
// Column 1 of a provider or staff row: the display name of the three name fields.
void RscNameText(const ResourceRecord& record, char (&text)[kRscNameTextSize]);
// Column 1 of an operatory row: its title.
void RscTitleText(const ResourceRecord& record, char (&text)[kRscTitleTextSize]);
// Column 2 of a provider or staff row: with showFeeSchedule, a provider's fee schedule as
// "%d. %s"; otherwise "Inactive", "Primary", "Secondary", "Staff" or a single blank.
void RscStatusText(const ResourceRecord& record, bool showFeeSchedule,
                   char (&text)[kRscStatusTextSize]);
// The word the status column sorts by (a static text): "Inactive" for any non-zero inactive
// byte, else "Primary"/"Secondary" for providers, "Staff", or a single blank.
const char* RscStatusSortWord(const ResourceRecord& record);
