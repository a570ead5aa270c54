// Sorting of the resource list. The direction is process-wide because the list view's
// comparison callback has no room for it; SortListCtrl stores it before every sort.
#include "lbrsc/rsc_sort.h"

#include <cstdio>
#include <string>

#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "lbrsc/resource_record.h"
#include "lbrsc/rsc_texts.h"

namespace {

// Orders rows by the record copies behind them, not by their cell texts. SortListCtrl passes
// RscSortCompareFunc to ListControl::SortItems, which calls it with the item data of two rows; it
// builds a key for the chosen column and leaves the decision to CompareFoldedText. Each row's item
// data must therefore point to a live record block during a sort.
uint32_t sortDescending = 0;

unsigned char FoldAsciiLetter(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// IDs may be stored with 5 characters but compare by the first 4, so "ABCD1" and "ABCD2" tie.
std::string_view ShownId(const ResourceRecord& record) {
    return record.id().substr(0, resource_record::kIdShown);
}

std::string NameSortKey(const ResourceRecord& record) {
    char name[kRscNameTextSize];
    RscNameText(record, name);
    std::string key(name);
    key += ' ';
    key += record.title();
    return key;
}

// The records must come in the same order as their keys, or ties would run against the sort
// direction.
int CompareKeys(std::string_view keyA, std::string_view keyB, const ResourceRecord& a,
                const ResourceRecord& b) {
    const int order = CompareFoldedText(keyA, keyB);
    return order != 0 ? order : CompareFoldedText(ShownId(a), ShownId(b));
}

}  // namespace

// Bytes compare as unsigned, so accented Windows-1252 letters go after all ASCII ones and are not
// folded. "Ab" against "abc" matches for two bytes, then the shorter goes first.
int CompareFoldedText(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const int ca = FoldAsciiLetter(static_cast<unsigned char>(a[i]));
        const int cb = FoldAsciiLetter(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int RscSortCompareFunc(std::intptr_t rowData1, std::intptr_t rowData2, std::intptr_t column) {
    const ResourceRecord a(reinterpret_cast<const void*>(rowData1));
    const ResourceRecord b(reinterpret_cast<const void*>(rowData2));
    // Tested before the direction swap below, which would otherwise send this row to the end in a
    // descending sort.
    if (a.isAllRow()) {
        return -1;
    }
    if (b.isAllRow()) {
        return 1;
    }
    // Descending compares the second row with the first, keys and ties alike.
    const ResourceRecord& first = sortDescending != 0 ? b : a;
    const ResourceRecord& second = sortDescending != 0 ? a : b;
    switch (column) {
        case kRscSortById:
            return CompareKeys(ShownId(first), ShownId(second), first, second);
        case kRscSortByName:
            return CompareKeys(NameSortKey(first), NameSortKey(second), first, second);
        case kRscSortByStatus:
            return CompareKeys(RscStatusSortWord(first), RscStatusSortWord(second), first, second);
        default:
            // Equal results leave ordinary rows in their present order, since SortItems sorts
            // stably.
            std::fputs("Lbrsc RscSortCompareFunc - Undefined case encountered\n", stderr);
            return 0;
    }
}

extern "C" int32_t SortListCtrl(RscListInfo* info, int32_t column) {
    if (info == nullptr) {
        return 0;
    }
    ListControl list(info->hwndList);
    if (!list.valid()) {
        return 0;
    }
    sortDescending = info->sortDescending;
    return list.SortItems(RscSortCompareFunc, column) ? 1 : 0;
}
