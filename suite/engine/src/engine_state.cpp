// Sessions, files and sets of the XRB calls; what a session leaves open is released when it
// ends, and everything at process exit.
#include "engine_state.h"

namespace qlmdb::internal {
namespace detail {
EngineState g_engine;
Session* g_latestSession = nullptr;
}  // namespace detail

XRB_SESSION EngineState::NewSession(std::unique_ptr<SessionLink> link) {
    constexpr size_t kMaxSessions = 65535;
    for (size_t tries = 0; tries < kMaxSessions; ++tries) {
        const XRB_SESSION n = nextSession;
        nextSession = nextSession == kMaxSessions ? 1 : static_cast<XRB_SESSION>(nextSession + 1);
        if (n > sessions.size()) {
            sessions.resize(n);
        }
        if (!sessions[n - 1]) {
            sessions[n - 1] = std::make_unique<Session>();
            sessions[n - 1]->link = std::move(link);
            LatestSession() = sessions[n - 1].get();
            return n;
        }
    }
    return 0;
}

void EngineState::CloseFile(XRB_FILE file) {
    OpenTable* open = files.Find(file);
    if (open == nullptr) {
        return;
    }
    Storage* storage = open->storage;
    sets.RemoveIf([file](XRB_FILE, const OpenSet& s) { return s.file == file; });
    files.Remove(file);
    bool stillRead = false;
    files.ForEach([&](XRB_FILE, const OpenTable& t) { stillRead |= t.storage == storage; });
    if (!stillRead) {
        storage->Idle();  // no snapshot is kept while nothing is open
    }
}

void EngineState::EndSession(XRB_SESSION n) {
    Session* session = FindSession(n);
    if (session == nullptr) {
        return;
    }
    std::vector<XRB_FILE> own;
    files.ForEach([&](XRB_FILE h, const OpenTable& t) {
        if (t.sessionNo == n) {
            own.push_back(h);
        }
    });
    for (XRB_FILE h : own) {
        CloseFile(h);
    }
    if (LatestSession() == session) {
        LatestSession() = nullptr;
    }
    sessions[n - 1].reset();
}

}  // namespace qlmdb::internal
