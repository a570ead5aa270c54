// Ordering of the resource list's rows: the comparison the list view calls over two rows'
// record copies, and the byte-wise, letter-folding text comparison behind it.
#pragma once

#include <cstdint>
#include <string_view>

// The column sorts of the list.
enum RscSortColumn : int { kRscSortById = 0, kRscSortByName = 1, kRscSortByStatus = 2 };

// Compares two texts byte by byte with the ASCII letters folded to lower case (so "10"
// goes before "9" and "_" before letters); a text that is a prefix of the other goes first.
// Returns negative, 0 or positive.
int CompareFoldedText(std::string_view a, std::string_view b);

// The list view's comparison: rowData1 and rowData2 point to two rows' 667-byte record
// copies, column selects the sort key (ID; display name, a blank and the title; status
// word), ties go by ID, and the direction set by SortListCtrl applies. The all row goes
// first in either direction. Any other column writes a debug text to stderr and compares
// every pair of ordinary rows equal.
int RscSortCompareFunc(std::intptr_t rowData1, std::intptr_t rowData2, std::intptr_t column);
