// The engine's start-up and the layer's one session, with the busy-retry settings.
#include "db/sessions.h"

#include <cstdint>

#include "db/db_messages.h"
#include "db/layer_status.h"
#include "qlm32.h"

namespace {
constexpr int32_t kMaxPauseMs = 200;
// With a positive pause, the retries of one read wait at most about this long in all.
constexpr int64_t kMaxRetryWaitMs = 2000;
constexpr int16_t kDataPathSize = 260;
}  // namespace

int16_t InitDatabase() {
    if (QLM_CheckForUpdates(0) == 1) {
        return 0;
    }
    char path[kDataPathSize] = {};
    QLM_GetDataPath(path, kDataPathSize);
    // A practice on a server waits this long for any answer before it gives up.
    XRB_SetServerTimeout(QLM_GetProfileInt("GENERAL", "ServerTimeout", 0));
    const int16_t answer = XRB_InitDataBase(path);
    if (answer == XRB_INIT_READY) {
        if (DbStartSession() == 0) {
            return 1;
        }
        ReportEngineRefusal("No session of the practice database could be started");
        return 0;
    }
    if (answer == XRB_INIT_NOT_FOUND) {
        ReportOpenError(0, 0, 0);
    } else {
        ReportEngineRefusal("The practice database cannot be used");
    }
    return 0;
}

int16_t DbStartSession() {
    dbLayer.session = XRB_StartSession(1);
    if (dbLayer.session == 0) {
        return SetNoSession();
    }
    RefreshDbStatus();
    LoadRetrySettings();
    return dbLayer.status.lastResult;
}

void LoadRetrySettings() {
    int32_t retries = QLM_GetProfileInt("QLCTREEM", "RETRY", 10);
    int32_t pause = QLM_GetProfileInt("QLCTREEM", "PAUSE", 0);
    if (pause > kMaxPauseMs) {
        pause = kMaxPauseMs;
    }
    // In 64 bits: a huge RETRY must still be capped, not wrap around. Without a pause the
    // calls are bounded as with the shortest pause, 1 ms, so a busy record cannot hold a
    // read in a loop of billions of engine calls.
    const int64_t countedPause = pause > 0 ? pause : 1;
    if (static_cast<int64_t>(retries) * countedPause > kMaxRetryWaitMs) {
        retries = static_cast<int32_t>(kMaxRetryWaitMs / countedPause);
    }
    dbLayer.retryCount = retries;
    dbLayer.pauseMs = pause;
}

void DbEndSession() {
    if (dbLayer.session == 0) {
        SetNoSession();
        return;
    }
    XRB_EndSession(dbLayer.session);
    dbLayer.session = 0;
    SetDbStatus(0, 0, 0);
}
