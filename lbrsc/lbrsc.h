/* The resource list control: fills a report-style list with providers, staff members or
 * operatories read straight from the engine, sorts it by column and frees its row data.
 * These three functions are exported by name, with C linkage, from libLbrsc. */
#ifndef DAYBROOK_LBRSC_LBRSC_H
#define DAYBROOK_LBRSC_LBRSC_H

#include <stdint.h>

#include "qlm32.h"

#if defined(_WIN32)
#define LBRSC_EXPORT __declspec(dllexport)
#else
#define LBRSC_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a fill lists and how. The caller owns it, fills it before the first fill and keeps it
 * while the list exists; the control only reads it. */
typedef struct RscListInfo {
    HWND hwndOwner;            /* owner of the error messages (the dialog) */
    HWND hwndList;             /* the list control (WindowFromWidget of the widget) */
    int32_t sortColumn;        /* column of the latest sort; kept by the caller */
    int32_t idColumnWidth;     /* pixels; 0 or less = 37 (operatory layout) or 50 */
    int32_t nameColumnWidth;   /* pixels; 0 or less = 263 (operatory layout) or 185 */
    int32_t statusColumnWidth; /* pixels; 0 or less = 64 */
    uint32_t sortDescending;   /* non-zero = SortListCtrl sorts descending */
    uint32_t listProviders;    /* non-zero = list kind 1 */
    uint32_t listStaff;        /* non-zero = list kind 2 */
    uint32_t listOperatories;  /* non-zero = list kind 3; exactly 1 = the operatory columns */
    uint32_t listInactive;     /* non-zero = inactive providers and staff are listed too */
    uint32_t tenCharIdOnly;    /* 0 = no filter; 1 = idNumber of exactly 10 characters;
                                  other = no providers or staff at all */
    uint32_t showFeeSchedule;  /* non-zero = column 2 is "Fee Sched" instead of "Status" */
    uint32_t addAllRow;        /* non-zero = an "<ALL>" row goes first */
    uint8_t classFilter;       /* 255 = no filter; else only records of that providerClass */
} RscListInfo;

/* Fills info->hwndList from the provider table in an engine session of its own. Mode 1 is a
 * first fill (clears the rows without freeing their data, full-row selection, columns);
 * mode 0 appends rows to a list whose rows the caller removed with DeleteListControlData.
 * Returns the number of resource rows inserted (the all row not counted), or -1 when the
 * database could not be opened (list untouched) or a read error was reported (message
 * 3017; the rows read stay). Every row owns a heap copy of its 667-byte record. */
LBRSC_EXPORT int32_t QLM_RscFillListCtrl(RscListInfo* info, int32_t mode);

/* Stores info->sortDescending as the sort direction and sorts the rows of info->hwndList by
 * column (0 ID, 1 name, 2 status) over their record copies, the all row first. Returns
 * non-zero when the list was sorted, 0 when info names no list control. */
LBRSC_EXPORT int32_t SortListCtrl(RscListInfo* info, int32_t column);

/* Frees the record copy of every row of the list and deletes the rows, last to first.
 * A window that is no list control is left alone. */
LBRSC_EXPORT void DeleteListControlData(HWND list);

#ifdef __cplusplus
}
#endif

#endif
