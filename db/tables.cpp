// Opening and closing tables by descriptor, the exclusive-use probe, and the user's messages
// about failed opens and closes.
#include "db/tables.h"

#include "db/db_messages.h"
#include "db/layer_status.h"
#include "qlm32.h"

// Opens and closes engine tables through the handle slots of dbLayer, which a descriptor's fileNo
// selects. The Db functions make the engine calls and leave the outcome in dbLayer.status;
// OpenTable and CloseTable call them and turn that status into messages. A session must have been
// started first. A table's set has to be ended while its file handle is still in the slot, which
// fixes the order of steps in a close.
int16_t DbOpenTable(const TableDesc& desc) {
    if (dbLayer.session == 0) {
        return SetNoSession();
    }
    const bool shared = (desc.openFlags & kTableOpenShared) != 0;
    // This test precedes the slot lookup because the probe's fileNo 1 is a valid slot, yet the
    // probe has no handle to store there.
    if (desc.firstKeyNo == LockProbeTable.firstKeyNo) {
        XRB_SetAccessMode(dbLayer.session, shared ? 1 : 2);
        return RefreshDbStatus();
    }
    XRB_FILE* slot = FileSlotOf(desc);
    if (slot == nullptr) {
        return SetNotOpen(desc.firstKeyNo);
    }
    const XRB_FILE handle = shared ? XRB_OpenFile(dbLayer.session, desc.firstKeyNo)
                                   : XRB_OpenFileExclusive(dbLayer.session, desc.firstKeyNo);
    RefreshDbStatus();
    // "Open already" is taken as done, so the handle already held must survive the engine's
    // empty answer; otherwise the table would be lost to every later read and to its close.
    if (!(handle == 0 && dbLayer.status.lastError == XRB_OPEN_ALREADY && *slot != 0)) {
        *slot = handle;
    }
    return dbLayer.status.lastResult;
}

const char* ProbeRefusedText(int16_t error) {
    if (error == XRB_STORAGE) {
        return "The practice database's hold file (hold.lck in the data folder) cannot be "
               "opened,\n\"Daybrook\" cannot run.";
    }
    return "A Corvane module is still active,\n\"Daybrook\" cannot run.";
}

int16_t DbCloseTable(const TableDesc& desc) {
    if (dbLayer.session == 0) {
        return SetNoSession();
    }
    XRB_FILE* slot = FileSlotOf(desc);
    // Closing a table that is not open counts as success, so a repeated close gives 0.
    if (slot == nullptr || *slot == 0) {
        return SetDbStatus(0, 0, 0);
    }
    // Must run before the slot is cleared: DbEndTableSet returns at once when the table's file
    // handle is 0.
    DbEndTableSet(desc.firstKeyNo);
    XRB_CloseFile(*slot);
    // Read after the close, so the status describes XRB_CloseFile and not the ending of the set.
    RefreshDbStatus();
    *slot = 0;
    return dbLayer.status.lastResult;
}

int16_t DbEndTableSet(int16_t keyNo) {
    if (dbLayer.session == 0) {
        SetNoSession();
        return 0;
    }
    const TableDesc* desc = TableDescForKey(keyNo);
    if (desc == nullptr || dbLayer.fileHandles[desc->fileNo] == 0) {
        return 0;
    }
    XRB_SET& set = dbLayer.setHandles[desc->fileNo];
    if (set == 0) {
        return 0;
    }
    const int16_t answer = XRB_EndSet(set);
    // Cleared whatever the engine answered, so that a later close does not end the same set again.
    set = 0;
    return answer;
}

int16_t OpenTable(const TableDesc& desc) {
    if (DbOpenTable(desc) == 0) {
        return 1;
    }
    // A copy, so that the tests below keep judging this open even if the shared status changes
    // while a message is up.
    const DbStatus status = dbLayer.status;
    if (status.lastError == XRB_OPEN_ALREADY) {
        QLM_MessageByNumber(ActiveWindow(), QLM_KIND_ERROR, QLM_MSG_TABLE_OPEN_ALREADY,
                            desc.firstKeyNo, 0, 0);
        return 1;
    }
    ReportOpenError(desc.firstKeyNo, status.lastError, status.lastFile);
    if (status.lastError == XRB_OPEN_FAILED_14 || status.lastError == XRB_OPEN_FAILED_15) {
        QLM_MessageByNumber(ActiveWindow(), QLM_KIND_ERROR, QLM_MSG_TABLE_OPEN_CARRY_ON,
                            desc.firstKeyNo, 0, 0);
        return 1;
    }
    return 0;
}

int16_t CloseTable(const TableDesc& desc) {
    // Having no session counts as a failure here too: the result is 12, and the message carries
    // error 12 and file 0.
    if (DbCloseTable(desc) != 0) {
        ReportCloseError(desc.firstKeyNo, dbLayer.status.lastError, dbLayer.status.lastFile);
    }
    return 1;
}
