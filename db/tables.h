// Opening and closing the practice tables by descriptor, and the exclusive-use probe
// (DbOpenTable(LockProbeTable) sets the database's access mode instead of opening a table).
#pragma once

#include <cstdint>

#include "db/table_desc.h"

// Every desc is one of the constants of db/table_desc.h.

// Opens the table (or, for LockProbeTable, sets the access mode) and records its handle.
// Returns dbLayer.status.lastResult: 0 = open (probe: no other module holds the database),
// 12 = no session. Shows nothing.
int16_t DbOpenTable(const TableDesc& desc);

// The stop message for an exclusive-use probe refused with error: the hold file that could
// not be opened (207), or another module of the suite that holds or uses the database.
// The text is a constant that lives for the whole process.
const char* ProbeRefusedText(int16_t error);

// Ends the table's recorded set, then closes it and clears its slot. Returns lastResult:
// 0 = closed or nothing to close (status 0/0/0 then), 12 = no session. Shows nothing.
int16_t DbCloseTable(const TableDesc& desc);

// Ends the set recorded for keyNo's table, if the table is open and has one, and clears the
// set slot. Returns XRB_EndSet's answer, or 0 when there was nothing to end or no session.
// Does not refresh the status (except to 12/12/0 without a session).
int16_t DbEndTableSet(int16_t keyNo);

// Opens the table and tells the user what went wrong. Returns 1 when the caller may use the
// table (opened, open already: message 9048, or errors 14/15: open-failure message and 9049),
// 0 when it may not (the open-failure message has been shown).
int16_t OpenTable(const TableDesc& desc);

// Closes the table; a failed close shows the table's close-failure message. Always 1.
int16_t CloseTable(const TableDesc& desc);
