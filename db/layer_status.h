// Internal to the database access layer: the status rules every operation shares (refresh
// from the engine, no session, table not open) and the owner windows of its messages.
#pragma once

#include <cstdint>

#include "db/db_layer.h"
#include "db/table_desc.h"
#include "qlm32.h"

// Sets dbLayer.status and returns result.
inline int16_t SetDbStatus(int16_t result, int16_t error, int16_t file) {
    dbLayer.status = DbStatus{result, error, file};
    return result;
}

// The no-session rule: 12 / 12 / 0, result 12.
inline int16_t SetNoSession() {
    return SetDbStatus(XRB_NO_SESSION, XRB_NO_SESSION, 0);
}

// The table-not-open rule: 26 / 26 / keyNo, result 26.
inline int16_t SetNotOpen(int16_t keyNo) {
    return SetDbStatus(XRB_NOT_OPEN, XRB_NOT_OPEN, keyNo);
}

// Reads result, error and file number of the session's last call, in that order; returns
// the result.
int16_t RefreshDbStatus();

// The table's handle slot, or nullptr for a descriptor whose fileNo has no slot.
inline XRB_FILE* FileSlotOf(const TableDesc& desc) {
    return desc.fileNo > 0 && desc.fileNo < kDbSlotCount ? &dbLayer.fileHandles[desc.fileNo]
                                                         : nullptr;
}

// "The active window" of the messages: the presenter's; "the desktop" is no window.
HWND ActiveWindow();
inline constexpr HWND kDesktopWindow = nullptr;
