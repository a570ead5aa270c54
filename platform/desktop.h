/* The desktop calls the program uses besides the suite's own: message boxes, the active window
 * and INI reads, with their desktop names and answers. Declarations only: the utility
 * library provides them, over the same presenter that shows its numbered messages. */
#ifndef DAYBROOK_PLATFORM_DESKTOP_H
#define DAYBROOK_PLATFORM_DESKTOP_H

#include <stdint.h>

#include "qlm32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows text under caption modally over owner (0 = none), with the buttons and icon of style
 * (QLM_MB_*); returns the button pressed: QLM_IDOK, QLM_IDCANCEL or QLM_IDRETRY. Where no one
 * can answer (a batch tool) the text goes to stderr and the box's way out is taken. */
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t style);

/* The window that owns boxes for a caller that has none at hand: the modal dialog in front,
 * else the active window; 0 when there is neither. Valid while that window lives. */
HWND GetActiveWindow(void);

/* Reads key of section from the INI file fileName into buffer of size bytes, cut to fit and
 * terminated; defaultValue when the file, the section or the key is missing. A file name
 * without a folder is looked for in the suite's folder; names that lead out of it read as
 * missing. Returns the length copied. */
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const char* fileName);

/* Where the desktop reads the user's registry, the stand-in reads the user's settings file at
 * path (INI syntax): key of section into buffer of size bytes, cut to fit and terminated; ""
 * when the file, the section or the key is missing. The file is trusted as the suite's
 * profile is: one that fails those checks reads as missing, and why (when given) gets the
 * sentence that names it and says why, cut to whySize bytes and terminated; else "".
 * Returns the length copied. */
uint32_t QLM_ReadUserSettings(const char* path, const char* section, const char* key,
                              char* buffer, uint32_t size, char* why, uint32_t whySize);

/* The stand-in's one call with no desktop counterpart: boxes and sign-on are shown as windows
 * of the running Qt application (1) or on the console (0, the start-up state, for batch
 * tools). The desktop program turns it on once its application object exists and off before
 * that object goes. Provided by the utility library's Qt part. */
void QLM_UseDesktopWindows(int16_t on);

/* Sign-on without a dialog, for batch tools: checks name and password for right and, when
 * granted, notes the user as signed on. After a failure the next check waits first, as the
 * dialog does. When granted is not the answer, why (when given) gets a short reason, cut to
 * whySize bytes and terminated. */
enum {
    QLM_CHECK_GRANTED = 1,
    QLM_CHECK_WRONG_NAME_OR_PASSWORD = 2,
    QLM_CHECK_NO_RIGHT = 3,
    QLM_CHECK_UNAVAILABLE = 4,  /* the users file is missing, unreadable, too open or malformed */
    QLM_CHECK_DAMAGED_ENTRY = 5 /* the user's entry in the users file is damaged */
};
int16_t QLM_CheckSignOn(const char* name, const char* password, int16_t right, char* why,
                        int16_t whySize);

#ifdef __cplusplus
}
#endif

#endif
