// Fault injection, for tests only: chosen XRB calls answer chosen status numbers a chosen number
// of times. Off unless a test turns it on (the C++ calls below, or QLMDB_FAULTS in the
// environment, read once per process when the library is loaded); then every call also counts.
//
// QLMDB_FAULTS="NextRecInSet:skip=3:status=5:times=1,StartSet:status=160:times=6"
//   rules separated by ','; each is a call name and options separated by ':':
//   skip=N   let N calls pass first (default 0)   status=S  the number to answer (required)
//   times=T  answer it T times (default 1; 0 = for ever)
//   key=K    only the calls whose key value begins with the 32-bit integer K (as records
//            lay it out): a FindRec by a key of 4 bytes or more, a StartSet of a prefix of 4
//            bytes or more, and the NextRecInSet of such a set; skip and times count these
//            calls alone. So a rule can choose a day of a date key, whoever makes the call.
//
// An injected call does nothing else: it sets its session's last result and last error to S
// (the last file to the file's table number, or 0), leaves the record buffer untouched and
// returns what a failed call returns (0 handle, 0 from NextRecInSet, S from status calls,
// S from XRB_InitDataBase). A call whose handle names nothing fails as usual, uncounted by
// the rule's skip and times.
//
// QLMDB_STOP_AT=POINT stops the process (SIGSTOP) at one point of putting a new database in
// its folder, so that a test can kill it there: `packing` (after each index appended to the
// packed copy), `renaming` (the copy is whole and on disk, not yet in the folder), `renamed`
// (it is in the folder, its staging folders not yet removed).
#ifndef QLMDB_FAULTS_H
#define QLMDB_FAULTS_H

#include <cstdint>
#include <string_view>

namespace qlmdb::faults {

enum class Call : uint8_t {
    InitDataBase,
    StartSession,
    EndSession,
    SetAccessMode,
    OpenFile,
    OpenFileExclusive,
    CloseFile,
    FindRec,
    StartSet,
    NextRecInSet,
    EndSet,
    Count_
};

// The call's name as the rules write it ("FindRec"); Call::Count_ for an unknown name.
Call CallByName(std::string_view name);

// Adds one rule; rules of the same call are tried in the order they were added. Turns the
// injection (and counting) on.
void Inject(Call call, int16_t status, uint32_t times = 1, uint32_t skip = 0);
// Adds one rule for the calls whose key value begins with key (the key= option).
void InjectForKey(Call call, int32_t key, int16_t status, uint32_t times = 1, uint32_t skip = 0);

// Adds the rules of a QLMDB_FAULTS text. Throws qlmdb::Error (BadRule) naming the bad rule;
// nothing is added then.
void InjectRules(std::string_view rules);

// Turns counting on without rules (for tests that count engine calls).
void StartCounting();

// The calls of `call` made since counting began or the last Reset, rules or not.
uint64_t CallCount(Call call);

// Removes every rule, zeroes the counts and turns injection and counting off.
void Reset();

}  // namespace qlmdb::faults

#endif
