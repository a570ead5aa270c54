// Reading records through the engine: one by exact key, or a set (the records whose key begins
// with a value) in key order. Engine reads that find their record busy (42) are repeated up to
// dbLayer.retryCount times with a pause of dbLayer.pauseMs between them.
#pragma once

#include <cstdint>

#include "db/table_desc.h"
#include "qlm32.h"

// Spins on the clock for dbLayer.pauseMs milliseconds (none when 0 or less); never sleeps or
// handles window messages. Returns 1.
int16_t RetryPause();

// The key value the next keyed call is to pass: value itself (status 0/0/0), or nullptr with
// status 12/12/0 when there is no session.
const void* DbMakeKey(int16_t keyNo, const void* value);

// Reads the record whose key keyNo equals keyValue into record (the table's full record
// length). Returns lastResult: 0 read; 12 no session; 26 table not open (lastFile = keyNo,
// also for a key number of no table); else the engine's, with lastError 42 still busy after
// the retries, 101 no such record, 160 changed while read (repeat the call).
int16_t DbFindRecord(int16_t keyNo, const void* keyValue, void* record);

// Starts the set of the records whose key keyNo begins with the first length bytes of
// keyValue, reads the first into record and records the set for the table (replacing the
// one recorded, without ending it). Returns lastResult as DbFindRecord; 101 = empty set.
int16_t DbStartSet(int16_t keyNo, const void* keyValue, void* record, int16_t length);

// Reads the next record of the set recorded for keyNo's table. Returns lastResult as
// DbFindRecord; lastError 101 = no more records.
int16_t DbNextInSet(int16_t keyNo, void* record);

// The longest key value ReadRecordByKey takes; far above the engine's longest key.
inline constexpr int16_t kMaxReadKeyLength = 256;

// Reads one record by key, asking the user (QLM_LockRetry with owner) what to do when it stays
// busy; "read again" starts the read over. The key value is copied into a buffer with 64
// zero bytes behind it (the padding of 20 and more), so the engine always finds a full key.
// Returns 0 when read, 1 when no key buffer could be had (message 3040; also for a length
// below 0 or above kMaxReadKeyLength), else the final lastError: 101 missing (no message),
// 42 busy and not retried, others after QLM_LockMessage.
int16_t ReadRecordByKey(HWND owner, const TableDesc& desc, int16_t keyNo, const void* value,
                        int16_t length, void* record);
