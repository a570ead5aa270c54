/* The suite's utility library (qlm32): sign-on, numbered messages, dates, names, money,
 * profile settings, folders, launching programs and the update check. Declarations only. */
#ifndef DAYBROOK_PLATFORM_QLM32_H
#define DAYBROOK_PLATFORM_QLM32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window of the desktop, opaque to everything below the user interface; 0 = none. */
typedef struct QlmWindow_* HWND;
/* The program's instance, from which dialogs load their templates; opaque. */
typedef struct QlmInstance_* HINSTANCE;

/* The suite's day number: 1 = 1 January of year 1 (proleptic Gregorian); 0 = no date. */
typedef int32_t DateNum;

/* Message kinds of QLM_MessageByNumber. */
enum {
    QLM_KIND_RANGE = 5, /* a range check of a dialog */
    QLM_KIND_ERROR = 6  /* a field or database error */
};

/* Message box styles and answers, with their desktop values. */
enum {
    QLM_MB_OK = 0x0,
    QLM_MB_OKCANCEL = 0x1,
    QLM_MB_RETRYCANCEL = 0x5,
    QLM_MB_ICONHAND = 0x10,
    QLM_MB_ICONEXCLAMATION = 0x30,
    QLM_MB_ICONINFORMATION = 0x40,
    QLM_MB_SYSTEMMODAL = 0x1000
};
enum { QLM_IDOK = 1, QLM_IDCANCEL = 2, QLM_IDRETRY = 4 };

/* The right a user needs to run the suite's utilities. */
enum { QLM_RIGHT_UTILITIES = 171 };

/* Numbers of the suite's message table that the program uses. */
enum {
    QLM_MSG_SIGNON_REFUSED = 3001,
    QLM_MSG_RESOURCE_READ = 3017,
    QLM_MSG_DEFINITION_READ = 3027,
    QLM_MSG_NO_MEMORY = 3040,
    QLM_MSG_OPEN_FIRST = 3062, /* 3062..3084: a table failed to open */
    QLM_MSG_OPEN_LAST = 3084,
    QLM_MSG_CLOSE_FIRST = 3086, /* 3086..3108: a table failed to close */
    QLM_MSG_CLOSE_LAST = 3108,
    QLM_MSG_DATABASE_CLOSE = 3205,
    QLM_MSG_DATE_REQUIRED = 9046,
    QLM_MSG_DATE_INVALID = 9047,
    QLM_MSG_TABLE_OPEN_ALREADY = 9048,
    QLM_MSG_TABLE_OPEN_CARRY_ON = 9049,
    QLM_MSG_RANGE_ORDER = 9084
};

/* Results of QLM_SignOn, QLM_LockRetry and QLM_RunProgram. */
enum { QLM_SIGNON_REFUSED = 0, QLM_SIGNON_GRANTED = 1, QLM_SIGNON_CLOSED = 2 };
enum { QLM_LOCK_READ_AGAIN = 4 };
enum { QLM_RUN_NOT_STARTED = 2, QLM_RUN_STARTED = 33 };

/* Sign-on and messages (shown through the suite's presenter). */
int16_t QLM_SignOn(HWND window, int16_t right, int16_t flag);
void QLM_SetOverrideToLoggedIn(void);
int16_t QLM_MessageByNumber(HWND owner, int16_t kind, int16_t number, int32_t value1,
                            int32_t value2, uint32_t style);
int16_t QLM_LockRetry(HWND window, int16_t tableNo);
int16_t QLM_LockMessage(HWND window, int16_t tableNo, int16_t error, int16_t fileNo);
int16_t QLM_DBFindErr(HWND desktop);

/* Programs and updates. */
int16_t QLM_RunProgram(const char* commandLine, int16_t showMode);
int16_t QLM_CheckForUpdates(int16_t zero);

/* Profile settings and folders. Texts are cut to the size given and always terminated. */
int32_t QLM_GetProfileInt(const char* section, const char* key, int32_t defaultValue);
int32_t QLM_GetProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int16_t size, const char* profileName);
int16_t QLM_GetDataPath(char* buffer, int16_t size);
int16_t QLM_GetExportPath(char* buffer, int16_t size);
/* Whether name in the folder open at folderFd is one of the suite's own files, which no
 * report may replace: 1 for the profile, the users file, its lock and failure count and the
 * audit trail (also through another name or a hard link), 2 for anything in the practice
 * database's folder or below it; 0 otherwise. */
int16_t QLM_SuiteFileAt(int folderFd, const char* name);

/* The suite's audit trail of disclosures. One field of an entry: a text, or an integer's
 * text written as a number. */
typedef struct {
    const char* name;
    const char* value;
    int16_t isNumber;
} QlmAuditField;
/* Appends an entry (stamped with its number, the time, the workstation and the signed-on
 * user) to the trail and flushes it to disk. Returns the entry's number, 1 and up; 0 when it
 * could not be written, with the reason in reason (cut to reasonSize, always terminated). */
int32_t QLM_AuditAppend(const QlmAuditField* fields, int16_t count, char* reason,
                        int16_t reasonSize);

/* Outside text (a path, an argument) as a console message shows it: every control character
 * and every byte that is not part of well-formed UTF-8 written as \t, \n, \r or \xNN. Writes
 * it to out, cut to size and always terminated, and returns its whole length (at most four
 * times the text's). */
int32_t QLM_PrintableText(const char* text, char* out, int32_t size);

/* Dates. Date texts go to buffers of at least 11 bytes (the program's are 12). */
DateNum QLM_SysDate(int16_t zero, void* none);
DateNum QLM_DateIn(int16_t year, int16_t month, int16_t day);
void QLM_DateOut(DateNum date, int16_t* year, int16_t* month, int16_t* day);
int16_t QLM_FormatNDate2000(char* text, DateNum date);
int16_t QLM_fmtDateString2000(char* text, const char* input, int16_t zero, int16_t* day,
                              int16_t* month, int16_t* year);
int16_t QLM_fmtDateString1900(char* text, const char* input, int16_t zero, int16_t* day,
                              int16_t* month, int16_t* year);

/* Money (buffer of at least 20 bytes), names, teeth (buffer of at least 4 bytes). */
int16_t QLM_FormatMoney(char* text, int32_t amount);
int16_t QLM_PackName(char* text, const char* lastName, const char* firstName,
                     const char* middleInitial, uint16_t size);
int16_t QLM_ToothText(HWND window, uint8_t code1, uint8_t code2, uint8_t info1, uint8_t info2,
                      uint8_t code3, char* text);

#ifdef __cplusplus
}
#endif

#endif
