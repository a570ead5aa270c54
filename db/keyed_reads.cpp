// Keyed reads and set traversal over the engine, with the bounded busy retry and the user's
// prompt for a record that stays busy. This is the report's per-row path: no allocation, no
// formatting, only the engine call and the status refresh.
#include "db/keyed_reads.h"

#include <chrono>
#include <cstring>

#include "common/steady_clock.h"
#include "db/layer_status.h"

namespace {

// The zero bytes behind a key value, so that the engine always reads a full key: more than
// the 20 of its padding, and as many as the engine's longest key (60 bytes) needs, so that
// a short value always reads as itself padded with zeros.
constexpr size_t kKeyPadding = 64;
constexpr uint32_t kNoMemoryStyle = QLM_MB_SYSTEMMODAL;

// The common frame of the engine reads: the status rules, then the call, repeated while the
// record is busy and fewer than retryCount calls have been made. call(desc) makes one engine
// call on the table of keyNo.
template <class EngineCall>
int16_t ReadWithBusyRetry(int16_t keyNo, EngineCall call) {
    if (dbLayer.session == 0) {
        return SetNoSession();
    }
    const TableDesc* desc = TableDescForKey(keyNo);
    if (desc == nullptr || dbLayer.fileHandles[desc->fileNo] == 0) {
        return SetNotOpen(keyNo);
    }
    DbStatus& status = dbLayer.status;
    for (int32_t attempts = 1;; ++attempts) {
        call(*desc);
        status.lastResult = XRB_GetLastResultNum(dbLayer.session);
        if (status.lastResult != XRB_BUSY || attempts >= dbLayer.retryCount) {
            break;
        }
        RetryPause();
    }
    status.lastError = XRB_GetLastErrorNum(dbLayer.session);
    status.lastFile = XRB_GetLastFileNum(dbLayer.session);
    return status.lastResult;
}

// Copies a key value of n bytes: mostly an id of 4 or a type and number of 2, copied in
// place instead of by a library call on every read.
void CopyKeyValue(unsigned char* to, const void* value, size_t n) {
    const auto* from = static_cast<const unsigned char*>(value);
    if (n == sizeof(uint32_t)) {
        uint32_t id;
        std::memcpy(&id, from, sizeof id);
        std::memcpy(to, &id, sizeof id);
    } else if (n < sizeof(uint32_t)) {
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

}  // namespace

int16_t RetryPause() {
    // A monotonic clock: a wall clock set back during the wait would stretch the spin.
    const SteadyTime start = SteadyNow();
    if (dbLayer.pauseMs <= 0) {
        return 1;
    }
    const auto pause = std::chrono::milliseconds(dbLayer.pauseMs);
    while (SteadyNow() - start < pause) {
    }
    return 1;
}

const void* DbMakeKey(int16_t /*keyNo*/, const void* value) {
    if (dbLayer.session == 0) {
        SetNoSession();
        return nullptr;
    }
    SetDbStatus(0, 0, 0);
    return value;
}

int16_t DbFindRecord(int16_t keyNo, const void* keyValue, void* record) {
    return ReadWithBusyRetry(keyNo, [&](const TableDesc& desc) {
        XRB_FindRec(dbLayer.fileHandles[desc.fileNo], keyNo, keyValue, record);
    });
}

int16_t DbStartSet(int16_t keyNo, const void* keyValue, void* record, int16_t length) {
    return ReadWithBusyRetry(keyNo, [&](const TableDesc& desc) {
        // The set replaces the recorded one; the engine keeps an unended set cheaply.
        dbLayer.setHandles[desc.fileNo] =
            XRB_StartSet(dbLayer.fileHandles[desc.fileNo], keyNo, 0, keyValue, record, length);
    });
}

int16_t DbNextInSet(int16_t keyNo, void* record) {
    return ReadWithBusyRetry(keyNo, [&](const TableDesc& desc) {
        XRB_NextRecInSet(dbLayer.setHandles[desc.fileNo], record);
    });
}

int16_t ReadRecordByKey(HWND owner, const TableDesc& desc, int16_t keyNo, const void* value,
                        int16_t length, void* record) {
    // A fixed buffer in place of one allocation per read; a length it cannot hold (or a
    // negative one) is a key buffer that cannot be had.
    if (length < 0 || length > kMaxReadKeyLength) {
        QLM_MessageByNumber(ActiveWindow(), QLM_KIND_ERROR, QLM_MSG_NO_MEMORY, 0, 0,
                            kNoMemoryStyle);
        return 1;
    }
    unsigned char key[kMaxReadKeyLength + kKeyPadding];
    std::memset(key + length, 0, kKeyPadding);
    const DbStatus& status = dbLayer.status;
    for (;;) {
        CopyKeyValue(key, value, static_cast<size_t>(length));
        if (DbFindRecord(keyNo, DbMakeKey(keyNo, key), record) == 0) {
            return 0;
        }
        if (status.lastError == XRB_BUSY) {
            if (QLM_LockRetry(owner, desc.firstKeyNo) == QLM_LOCK_READ_AGAIN) {
                continue;
            }
            break;
        }
        if (status.lastError != XRB_NO_RECORD) {
            QLM_LockMessage(ActiveWindow(), desc.firstKeyNo, status.lastError, status.lastFile);
        }
        break;
    }
    return status.lastError;
}
