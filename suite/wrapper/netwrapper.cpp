// netwrapper.dll, the suite's wrapper library: the one service the program uses is the
// start-up update check, answered from the suite's profile.
#include <cstdint>

#include "desktop.h"
#include "netwrapper.h"
#include "qlm32.h"

// 1 when the profile's [GENERAL] UpdatePending is set (an update must be installed first; the
// person is told so), else 0, as the utility library's own update check reads the same key.
// The argument is reserved and ignored.
extern "C" __attribute__((visibility("default"))) int32_t _SmartCheckForUpdates(int32_t value) {
    (void)value;
    if (QLM_GetProfileInt("GENERAL", "UpdatePending", 0) == 0) {
        return 0;
    }
    MessageBox(GetActiveWindow(),
               "An update of the Corvane suite must be installed before this program can "
               "run.\nPlease install it, then start the program again.",
               "Corvane Update", QLM_MB_OK | QLM_MB_ICONEXCLAMATION);
    return 1;
}
