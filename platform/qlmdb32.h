/* The suite's database engine (qlmdb32): keyed, ISAM-style access to the practice tables.
 * Declarations only. Tables and keys share one numbering: a table is named by its lowest
 * number and its keys by the numbers above it. */
#ifndef DAYBROOK_PLATFORM_QLMDB32_H
#define DAYBROOK_PLATFORM_QLMDB32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t XRB_SESSION; /* 0 = none */
typedef uint32_t XRB_FILE;    /* 0 = none */
typedef uint32_t XRB_SET;     /* 0 = none */

/* Results of XRB_InitDataBase. */
enum {
    XRB_INIT_READY = 1,     /* the database is ready for sessions */
    XRB_INIT_NOT_FOUND = 2, /* no database in the folder, or no such folder */
    XRB_INIT_FOREIGN = 3,   /* the folder holds something that is not a practice database */
    XRB_INIT_VERSION = 4,   /* a practice database of another dictionary version */
    XRB_INIT_FAILED = 5     /* the database is there but could not be opened */
};

/* Status numbers (last result / last error of a session). */
enum {
    XRB_OK = 0,
    XRB_NO_SESSION = 12, /* no such session */
    /* 14, 15: the open failed, but the caller may carry on without the table. This engine
     * never answers them by itself (nor 160): only fault injection does, so that the
     * callers' handling can be tested. */
    XRB_OPEN_FAILED_14 = 14,
    XRB_OPEN_FAILED_15 = 15,
    XRB_NOT_OPEN = 26,     /* the file handle names no open table */
    XRB_BUSY = 42,         /* the record is locked by another module: repeat the call */
    XRB_OPEN_ALREADY = 46, /* this session has the table open already; the call returns the
                              handle it has */
    XRB_NO_RECORD = 101,   /* no such record, or no more records in the set */
    XRB_CHANGED = 160,     /* the record changed while it was read: repeat the same call */
    /* The engine's own numbers. */
    XRB_UNKNOWN_TABLE = 201, /* the dictionary knows no such table or key */
    XRB_BAD_KEY = 202,       /* the key number is not a key of the file's table; also a
                                missing key value or record buffer, a negative set length */
    XRB_NO_SET = 203,        /* the set handle names no set (answered in the status of the
                                session whose call came last) */
    XRB_HELD = 204,          /* access mode 1: another process holds the database exclusively */
    XRB_IN_USE = 205,        /* access mode 2 refused: another process uses the database */
    XRB_NO_DATABASE = 206,   /* XRB_InitDataBase has not made a database ready */
    XRB_STORAGE = 207,       /* the storage failed (disk, map size, corruption) */
    XRB_NO_ANSWER = 208      /* the practice's server did not answer within the time limit
                                (XRB_SetServerTimeout); XRB_GetLastReasonText names it */
};

int16_t XRB_InitDataBase(const char* path);
XRB_SESSION XRB_StartSession(int16_t one);
int16_t XRB_EndSession(XRB_SESSION session);
int16_t XRB_SetAccessMode(XRB_SESSION session, int16_t mode);

XRB_FILE XRB_OpenFile(XRB_SESSION session, int16_t tableNo);
XRB_FILE XRB_OpenFileExclusive(XRB_SESSION session, int16_t tableNo);
int16_t XRB_CloseFile(XRB_FILE file);

/* Record buffers hold the table's whole record (its length is in the dictionary). A find
 * that does not answer 0 leaves the buffer as it was, but for a record that another module
 * locked while it was being read: that one answers 42 and may have reached the buffer. */
int16_t XRB_FindRec(XRB_FILE file, int16_t keyNo, const void* keyValue, void* record);
XRB_SET XRB_StartSet(XRB_FILE file, int16_t keyNo, int16_t zero, const void* keyValue, void* record,
                     int16_t length);
int16_t XRB_NextRecInSet(XRB_SET set, void* record); /* non-zero when a record was read */
int16_t XRB_EndSet(XRB_SET set);

int16_t XRB_GetLastResultNum(XRB_SESSION session);
int16_t XRB_GetLastErrorNum(XRB_SESSION session);
int16_t XRB_GetLastFileNum(XRB_SESSION session);

/* The longest wait for any answer of a practice's server, in seconds, for every session of
 * the process from now on; 0 or less keeps the default, 30. */
void XRB_SetServerTimeout(int32_t seconds);

/* Why the engine's last refusal happened (XRB_InitDataBase not answering 1, XRB_StartSession
 * answering 0), or else which server did not answer (XRB_NO_ANSWER), as one line for the
 * user; empty after a success. Copies at most size - 1
 * bytes into text, always terminated; returns the length copied. */
int16_t XRB_GetLastReasonText(char* text, int16_t size);

#ifdef __cplusplus
}
#endif

#endif
