/* The suite's wrapper library (netwrapper.dll), loaded at run time by name.
 * Declarations only: the program reaches it through its loader, never by linking. */
#ifndef DAYBROOK_PLATFORM_NETWRAPPER_H
#define DAYBROOK_PLATFORM_NETWRAPPER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NETWRAPPER_FILE_NAME "netwrapper.dll"
#define NETWRAPPER_SMART_CHECK "_SmartCheckForUpdates"

/* 1 = an update must be installed first: the program stops; anything else lets it start. */
typedef int32_t (*SmartCheckForUpdatesProc)(int32_t value);

/* Exported by the library under exactly this name; the program never links to it. */
int32_t _SmartCheckForUpdates(int32_t value);

#ifdef __cplusplus
}
#endif

#endif
