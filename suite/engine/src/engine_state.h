// The process-wide state of the XRB calls: the database made ready by XRB_InitDataBase, the
// sessions, and the open files and sets with their handles. The calls come from one thread.
#ifndef QLMDB_ENGINE_STATE_H
#define QLMDB_ENGINE_STATE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handles.h"
#include "practice.h"
#include "qlmdb/dictionary.h"
#include "qlmdb32.h"
#include "server_silence.h"
#include "storage.h"

namespace qlmdb::internal {

struct Session;

namespace detail {
[[gnu::visibility("hidden")]] extern Session* g_latestSession;
}

// The session whose call came last (the calls come from one thread): a call that names no
// session of its own, such as a set step on an unknown handle, answers to it. nullptr when
// none, or when it ended.
inline Session*& LatestSession() {
    return detail::g_latestSession;
}

struct Session {
    std::unique_ptr<SessionLink> link;  // its storage and its hold of the database
    int16_t lastResult = 0;
    int16_t lastError = 0;
    int16_t lastFile = 0;

    // Records the outcome of a call and returns its status; a storage failure after a
    // server did not answer is that.
    int16_t Answer(int16_t status, int16_t file) {
        if (status == XRB_STORAGE && ServerSilent()) {
            status = XRB_NO_ANSWER;
        }
        lastResult = status;
        lastError = status;
        lastFile = file;
        LatestSession() = this;
        return status;
    }
};

struct OpenTable {
    XRB_SESSION sessionNo;
    Session* session;
    const Table* table;
    Storage* storage;
};

// A set keeps only where it is (see SetPlace). `open` is its file's entry, which stays as
// it is while the file is open; closing the file ends its sets.
struct OpenSet {
    XRB_FILE file;
    OpenTable open;
    SetPlace place;
    // The first 4 bytes of the key value it started with, for the fault rules that choose a
    // key; none for a shorter prefix.
    bool hasFaultKey = false;
    uint8_t faultKey[4] = {};
};

struct EngineState {
    std::shared_ptr<Practice> ready;
    std::vector<std::unique_ptr<Session>> sessions;  // session n at n - 1
    XRB_SESSION nextSession = 1;
    Handles<OpenTable> files;
    Handles<OpenSet> sets;
    std::string lastReason;  // of the last refusal of XRB_InitDataBase or XRB_StartSession

    Session* FindSession(XRB_SESSION n) {
        return n != 0 && n <= sessions.size() ? sessions[n - 1].get() : nullptr;
    }
    // A new session number, 0 when all 65535 are in use.
    XRB_SESSION NewSession(std::unique_ptr<SessionLink> link);
    void EndSession(XRB_SESSION n);
    // Closes the file and the sets started on it.
    void CloseFile(XRB_FILE file);
};

namespace detail {
// Hidden: the per-record calls reach it directly, not through the GOT.
[[gnu::visibility("hidden")]] extern EngineState g_engine;
}  // namespace detail

// The process's engine state (an object of static storage: the per-record calls reach it
// without a call).
inline EngineState& Engine() {
    return detail::g_engine;
}

}  // namespace qlmdb::internal

#endif
