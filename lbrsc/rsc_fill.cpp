// Filling the resource list from the provider table in an engine session of its own, and
// freeing the rows' record copies. Each row owns a heap copy of its record so that sorting
// needs no further reads.
#include <cstring>

#include "db/table_desc.h"
#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "lbrsc/resource_record.h"
#include "lbrsc/rsc_row_blocks.h"
#include "lbrsc/rsc_texts.h"
#include "lbrsc/wait_cursor.h"
#include "qlmdb32.h"

namespace {

// Opens one engine session and the provider table, then runs ListKind for each kind the caller
// asked for. ListKind walks that kind's records, PassesFilters decides which to keep, and
// AppendRow turns each into a row whose item data points to its own block. The blocks outlive the
// fill and belong to the rows until DeleteListControlData frees them, so clearing the list any
// other way loses the only pointers to them.
constexpr std::size_t kKindKeySize = 6;  // only its first byte is significant here
constexpr uint8_t kNoClassFilter = 255;

// Only the value 1 picks the two-column layout. With 2, say, operatories are still listed, but
// under the ID, Name and Status columns, with the last left blank.
bool OperatoryLayout(const RscListInfo& info) {
    return info.listOperatories == 1;
}

int WidthOr(int32_t width, int fallback) {
    return width > 0 ? width : fallback;
}

void InsertColumns(ListControl& list, const RscListInfo& info) {
    if (OperatoryLayout(info)) {
        list.InsertColumn(0, "ID", WidthOr(info.idColumnWidth, 37));
        list.InsertColumn(1, "Operatory Title", WidthOr(info.nameColumnWidth, 263));
        return;
    }
    list.InsertColumn(0, "ID", WidthOr(info.idColumnWidth, 50));
    list.InsertColumn(1, "Name", WidthOr(info.nameColumnWidth, 185));
    list.InsertColumn(2, info.showFeeSchedule != 0 ? "Fee Sched" : "Status",
                      WidthOr(info.statusColumnWidth, 64));
}

// The block is zero-filled, so the four bytes copied to the ID field read back as a terminated
// "<ALL", which is what isAllRow looks for when sorting. The ">" appears only in the shown text.
void InsertAllRow(ListControl& list) {
    auto* block = static_cast<unsigned char*>(NewRscRowBlock());
    if (block == nullptr) {
        return;
    }
    std::memcpy(block + resource_record::kId, "<ALL", 4);
    list.InsertItem(0, "<ALL>", reinterpret_cast<std::intptr_t>(block));
}

// The class filter comes first and so applies to operatories too; the ID number and inactive
// checks do not.
bool PassesFilters(const RscListInfo& info, const ResourceRecord& record) {
    if (info.classFilter != kNoClassFilter && record.providerClass() != info.classFilter) {
        return false;
    }
    if (record.kind() == resource_record::kOperatory) {
        return true;
    }
    if (info.tenCharIdOnly != 0 && (info.tenCharIdOnly != 1 || record.idNumber().size() != 10)) {
        return false;
    }
    return record.inactive() == 0 || info.listInactive != 0;
}

// Returns false when no copy of the record could be had; the row is then left out.
bool AppendRow(ListControl& list, const RscListInfo& info, const unsigned char* record) {
    auto* copy = static_cast<unsigned char*>(NewRscRowBlock());
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, record, resource_record::kSize);
    const ResourceRecord row(copy);
    char id[kRscIdTextSize];
    RscIdText(row, id);
    // The returned index must be used for the other cells, because a list with the sort-ascending
    // style may place the row elsewhere than at the end.
    const int index = list.InsertItem(list.ItemCount(), id, reinterpret_cast<std::intptr_t>(copy));
    if (row.kind() == resource_record::kOperatory) {
        char title[kRscTitleTextSize];
        RscTitleText(row, title);
        list.SetItemText(index, 1, title);
        return true;
    }
    char name[kRscNameTextSize];
    char status[kRscStatusTextSize];
    RscNameText(row, name);
    RscStatusText(row, info.showFeeSchedule != 0, status);
    list.SetItemText(index, 1, name);
    list.SetItemText(index, 2, status);
    return true;
}

// Lists one kind's records; returns the rows added, or -1 after reporting a read error.
int32_t ListKind(ListControl& list, const RscListInfo& info, XRB_SESSION session, XRB_FILE file,
                 uint8_t kind) {
    unsigned char key[kKindKeySize] = {kind};
    unsigned char record[resource_record::kSize] = {};
    int32_t added = 0;
    // A prefix length of 1 makes the kind byte alone select the set; the first record is already
    // in the buffer when the set opens.
    const XRB_SET set = XRB_StartSet(file, kProviderKindKey, 0, key, record, 1);
    if (set != 0) {
        do {
            if (PassesFilters(info, ResourceRecord(record)) && AppendRow(list, info, record)) {
                ++added;
            }
        } while (XRB_NextRecInSet(set, record) != 0);
    }
    // Taken before XRB_EndSet, so that it tells how the reading itself ended.
    const int16_t error = XRB_GetLastErrorNum(session);
    if (set != 0) {
        XRB_EndSet(set);
    }
    // Running out of records is the normal end, also for a kind that has none; any other code is
    // reported, and rows already added stay.
    if (error != XRB_NO_RECORD) {
        QLM_MessageByNumber(info.hwndOwner, QLM_KIND_ERROR, QLM_MSG_RESOURCE_READ, error, 0, 0);
        return -1;
    }
    return added;
}

}  // namespace

extern "C" int32_t QLM_RscFillListCtrl(RscListInfo* info, int32_t mode) {
    if (info == nullptr) {
        return -1;
    }
    ListControl list(info->hwndList);
    if (!list.valid()) {
        return -1;
    }
    const XRB_SESSION session = XRB_StartSession(1);
    if (session == 0) {
        return -1;
    }
    const XRB_FILE file = XRB_OpenFile(session, ProviderTable.firstKeyNo);
    if (file == 0) {
        XRB_EndSession(session);
        return -1;
    }
    WaitCursor waitCursor;
    if (mode == 1) {
        list.SetRedraw(false);
        // Frees no blocks and leaves existing columns in place, so this mode suits a list that has
        // neither rows with data nor columns yet.
        list.DeleteAllItems();
        list.SetFullRowSelect();
        InsertColumns(list, *info);
    }
    if (info->addAllRow != 0) {
        InsertAllRow(list);
    }
    int32_t result = 0;
    const struct {
        uint32_t wanted;
        uint8_t kind;
    } kinds[] = {{info->listProviders, resource_record::kProvider},
                 {info->listStaff, resource_record::kStaff},
                 {info->listOperatories, resource_record::kOperatory}};
    for (const auto& k : kinds) {
        if (k.wanted == 0) {
            continue;
        }
        const int32_t added = ListKind(list, *info, session, file, k.kind);
        // A failure sticks while later kinds are still listed: 5 providers, a failed staff read
        // and 3 operatories give -1, not 8.
        result = (result < 0 || added < 0) ? -1 : result + added;
    }
    XRB_CloseFile(file);
    XRB_EndSession(session);
    list.SetRedraw(true);
    list.RepaintNow();
    return result;
}

extern "C" void DeleteListControlData(HWND window) {
    ListControl list(window);
    if (!list.valid()) {
        return;
    }
    // Going backwards keeps the remaining row numbers valid as rows are removed.
    for (int row = list.ItemCount() - 1; row >= 0; --row) {
        FreeRscRowBlock(reinterpret_cast<void*>(list.GetItemData(row)));
        list.DeleteItem(row);
    }
}
