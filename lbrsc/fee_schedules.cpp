// FeeScheduleNameCache: 999 slots of 8 bytes, slot n - 1 holding the name of fee schedule n,
// loaded on first use and kept for the life of the process (names changed later are not seen).
#include "lbrsc/fee_schedules.h"

#include <cstdlib>
#include <cstring>

#include "db/table_desc.h"
#include "lbrsc/wait_cursor.h"
#include "qlmdb32.h"

namespace {

constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kNumberOffset = 6;
constexpr std::size_t kNameOffset = 8;
constexpr int16_t kNamesPrefixLength = 4;  // group 0 holds the names

struct FeeScheduleNames {
    unsigned char* names = nullptr;  // kFeeScheduleCount * kFeeScheduleNameSize bytes
    bool loaded = false;
};

FeeScheduleNames FeeScheduleNameCache;

void ReadNames(XRB_FILE file) {
    // Group 0, part 1, then zeros; only the group's four bytes are significant.
    unsigned char key[10] = {0, 0, 0, 0};
    const int16_t part = 1;
    std::memcpy(key + 4, &part, sizeof part);
    unsigned char record[kRecordSize] = {};
    const XRB_SET set =
        XRB_StartSet(file, kFeeScheduleNumberKey, 0, key, record, kNamesPrefixLength);
    if (set == 0) {
        return;
    }
    do {
        int16_t number;
        std::memcpy(&number, record + kNumberOffset, sizeof number);
        if (number >= 1 && number <= kFeeScheduleCount) {
            std::memcpy(FeeScheduleNameCache.names + (number - 1) * kFeeScheduleNameSize,
                        record + kNameOffset, kFeeScheduleNameSize);
        }
    } while (XRB_NextRecInSet(set, record) != 0);
    XRB_EndSet(set);
}

}  // namespace

void LoadFeeScheduleNames() {
    if (FeeScheduleNameCache.loaded) {
        return;
    }
    FeeScheduleNameCache.names =
        static_cast<unsigned char*>(std::calloc(kFeeScheduleCount, kFeeScheduleNameSize));
    if (FeeScheduleNameCache.names == nullptr) {
        return;
    }
    const XRB_SESSION session = XRB_StartSession(1);
    const XRB_FILE file = session != 0 ? XRB_OpenFile(session, kFeeScheduleNumberKey) : 0;
    WaitCursor waitCursor;
    FeeScheduleNameCache.loaded = true;
    if (file != 0) {
        ReadNames(file);
        XRB_CloseFile(file);
    }
    if (session != 0) {
        XRB_EndSession(session);
    }
}

int32_t GetFeeScheduleName(int number, char* text, int size) {
    if (size > 0) {
        std::memset(text, 0, static_cast<std::size_t>(size));
    }
    if (number < 1 || number > kFeeScheduleCount || size < static_cast<int>(kFeeScheduleNameSize)) {
        return -1;
    }
    LoadFeeScheduleNames();
    if (FeeScheduleNameCache.names == nullptr) {
        return -1;
    }
    std::memcpy(text, FeeScheduleNameCache.names + (number - 1) * kFeeScheduleNameSize,
                kFeeScheduleNameSize - 1);
    return 1;
}
