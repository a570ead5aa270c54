// The names of the practice's fee schedules, read once per process from the fee schedule
// table into FeeScheduleNameCache and served from memory afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kFeeScheduleCount = 999;           // numbers 1..999
inline constexpr std::size_t kFeeScheduleNameSize = 8;  // slot size; names of up to 7 characters

// Loads the cache if it has not been loaded in this process: one engine session, the fee
// schedule table opened as 107, the records whose key begins with four zero bytes. Once
// tried it counts as loaded, even when the session or table failed (the names stay empty);
// only a failed allocation leaves it to be tried again. Reports nothing.
void LoadFeeScheduleNames();

// Zero-fills size bytes of text, then writes the name of fee schedule number (at most 7
// characters, terminated). Returns 1 with the name (empty when the table has none), or -1
// for a number outside 1..999, a size below 8, or a cache that could not be allocated.
int32_t GetFeeScheduleName(int number, char* text, int size);
