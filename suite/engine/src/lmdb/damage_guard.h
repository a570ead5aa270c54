// Ends a process whose read of a damaged database faults or trips an LMDB assertion with a
// message on stderr and exit status 4, instead of a crash; any other fault crashes as before.
#ifndef QLMDB_DAMAGE_GUARD_H
#define QLMDB_DAMAGE_GUARD_H

#include <lmdb.h>

namespace qlmdb::internal {

// The exit status of a process ended by a damaged database.
inline constexpr int kDamagedExitStatus = 4;

// Guards the map of `env` (an environment opened on a folder): a SIGSEGV or SIGBUS at an
// address inside the map, or at an instruction of liblmdb, and an LMDB assertion, end the
// process with "The practice database is damaged (...); 'daybrook-db check DIR' says where."
// A fault anywhere else goes to the handler that was there before (the default one: a crash).
// At most 8 environments are guarded at once; a ninth is not.
void GuardMap(MDB_env* env);
// After the map of `env` moved or changed its size.
void MapMoved(MDB_env* env);
// Before `env` is closed.
void UnguardMap(MDB_env* env);

// While one lives, the message leaves out the hint to run the check: the check itself runs.
class CheckRunning {
  public:
    CheckRunning();
    ~CheckRunning();
    CheckRunning(const CheckRunning&) = delete;
    CheckRunning& operator=(const CheckRunning&) = delete;
};

}  // namespace qlmdb::internal

#endif
