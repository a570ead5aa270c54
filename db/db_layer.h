// The database access layer's process-wide state: the engine session, each table's file and
// set handle, the status of the last engine call and the busy-retry settings.
#pragma once

#include <cstdint>

#include "qlmdb32.h"

// Result, error and file number of the last engine call (or of the layer's own 12 and 26).
// Callers read lastError right after an operation to tell the cases apart.
struct DbStatus {
    int16_t lastResult = 0;
    int16_t lastError = 0;
    int16_t lastFile = 0;
};

// Room for the slots of fileNo 0 to 34.
inline constexpr int kDbSlotCount = 35;

struct DbLayer {
    uint16_t session = 0;                  // 0 = no session
    DbStatus status;                       // of the last engine call
    XRB_FILE fileHandles[kDbSlotCount]{};  // by fileNo; 0 = not open
    XRB_SET setHandles[kDbSlotCount]{};    // by fileNo; the set last started, 0 = none
    int32_t retryCount = 10;               // most engine calls per read while the record is busy
    int32_t pauseMs = 0;                   // wait between two such calls, at most 200
};

// The one instance. Only the user-interface thread touches it; it has no lock.
extern DbLayer dbLayer;
