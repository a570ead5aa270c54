// How long the engine waits for a practice server: every answer (a statement, a page of a
// set, a lock, a COPY's end) at most the answer limit, a connection at most that long up to
// 10 s (the URI's connect_timeout, when it names one, instead). Callers set the limit from
// the profile's [GENERAL] ServerTimeout; tests set a short one.
#ifndef QLMDB_SERVER_LIMITS_H
#define QLMDB_SERVER_LIMITS_H

#include <chrono>

namespace qlmdb {

// Sets the answer limit for every connection this process makes or uses from now on; zero
// or less restores the default of 30 s.
void SetServerAnswerLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds ServerAnswerLimit();

}  // namespace qlmdb

#endif
