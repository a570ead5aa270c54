// The XRB calls of qlmdb32.h: sessions, access modes, files, keyed reads and sets over the
// storage seam. Every call records its outcome in its session (last result, error, file).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "backend.h"
#include "engine_state.h"
#include "fault_hook.h"
#include "key_codec.h"
#include "qlmdb/server_limits.h"
#include "qlmdb32.h"
#include "server_silence.h"

using qlmdb::Key;
using qlmdb::Table;
using qlmdb::faults::Call;
using namespace qlmdb::internal;

namespace {

// Serves a C interface of numbered handles: each call looks its handle up in the shared
// EngineState and passes the work to a storage. The order is XRB_InitDataBase, which leaves a
// Practice in `ready`, then XRB_StartSession, which links a session to it, then an open file, then
// single finds or a set read record by record. Calls on files and sets leave their status in the
// owning session, where the GetLast calls read it; failures before a session exists go to
// lastReason. A status from the fault hook replaces the real work, so the handle's state stays as
// it was.
const Key* KeyOfTable(const Table& table, int16_t keyNo) {
    for (const Key& k : table.keys) {
        if (k.number == keyNo) {
            return &k;
        }
    }
    return nullptr;
}

// Plain and exclusive opening take this same path; `call` only picks which injected fault applies.
// A result of 0 means no file, with the reason in the session if there is one.
XRB_FILE Open(XRB_SESSION sessionNo, int16_t tableNo, Call call) {
    EngineState& engine = Engine();
    Session* session = engine.FindSession(sessionNo);
    if (session == nullptr) {
        return 0;
    }
    const Table* table = qlmdb::TableForNumber(tableNo);
    // For an unknown table the number asked for is recorded, so the caller can still see which
    // open failed.
    const int16_t fileNo = table != nullptr ? table->number : tableNo;
    if (const int16_t injected = InjectedStatus(call)) {
        session->Answer(injected, fileNo);
        return 0;
    }
    if (table == nullptr) {
        session->Answer(XRB_UNKNOWN_TABLE, fileNo);
        return 0;
    }
    XRB_FILE already = 0;
    // Only a handle of the same session counts: two sessions may each have the same table open
    // under handles of their own.
    engine.files.ForEach([&](XRB_FILE h, const OpenTable& t) {
        if (t.sessionNo == sessionNo && t.table == table) {
            already = h;
        }
    });
    if (already != 0) {
        // The table stays usable through the handle it already has.
        session->Answer(XRB_OPEN_ALREADY, fileNo);
        return already;
    }
    const XRB_FILE file =
        engine.files.Add(OpenTable{sessionNo, session, table, &session->link->storage()});
    session->Answer(XRB_OK, fileNo);
    return file;
}

// Records the status of a call that names no session of its own in the latest session.
int16_t AnswerLatest(int16_t status) {
    // With no session there is nowhere to record the status, and the return value alone carries
    // it.
    if (Session* latest = LatestSession()) {
        latest->Answer(status, 0);
    }
    return status;
}

}  // namespace

extern "C" {

int16_t XRB_InitDataBase(const char* path) {
    std::string& reason = Engine().lastReason;
    reason.clear();
    // An earlier silence of the server is dropped along with the old reason, or
    // XRB_GetLastReasonText could report it for this new attempt.
    ForgetNoAnswer();
    if (const int16_t injected = InjectedStatus(Call::InitDataBase)) {
        reason = "the engine was told to answer " + std::to_string(injected);
        return injected;
    }
    if (path == nullptr) {
        reason = "no practice database named";
        return XRB_INIT_NOT_FOUND;
    }
    std::shared_ptr<Practice> practice;
    const int16_t status = BackendOf(path).OpenPractice(path, practice, reason);
    // Only a successful opening replaces `ready`; after a failed one, new sessions still link to
    // the practice made ready before.
    if (status == XRB_INIT_READY) {
        Engine().ready = std::move(practice);
    }
    return status;
}

// Returns 0 on failure. No session exists yet to hold a status, so the cause goes to lastReason,
// which is cleared first.
XRB_SESSION XRB_StartSession(int16_t /*one*/) {
    EngineState& engine = Engine();
    engine.lastReason.clear();
    if (const int16_t injected = InjectedStatus(Call::StartSession)) {
        engine.lastReason = "the engine was told to answer " + std::to_string(injected);
        return 0;
    }
    if (!engine.ready) {
        engine.lastReason = "no database has been made ready";
        return 0;
    }
    std::unique_ptr<SessionLink> link = engine.ready->Link();
    if (!link) {
        engine.lastReason = "the practice's server refused a connection";
        return 0;
    }
    const XRB_SESSION session = engine.NewSession(std::move(link));
    if (session == 0) {
        engine.lastReason = "all 65535 sessions are in use";
    }
    return session;
}

int16_t XRB_EndSession(XRB_SESSION sessionNo) {
    EngineState& engine = Engine();
    Session* session = engine.FindSession(sessionNo);
    if (session == nullptr) {
        return XRB_NO_SESSION;
    }
    // An injected status leaves the session open, so it can still be recorded there and the call
    // can be repeated.
    if (const int16_t injected = InjectedStatus(Call::EndSession)) {
        return session->Answer(injected, 0);
    }
    // Nothing is recorded after this, since the session that would hold the status is gone.
    engine.EndSession(sessionNo);
    return XRB_OK;
}

int16_t XRB_SetAccessMode(XRB_SESSION sessionNo, int16_t mode) {
    Session* session = Engine().FindSession(sessionNo);
    if (session == nullptr) {
        return XRB_NO_SESSION;
    }
    if (const int16_t injected = InjectedStatus(Call::SetAccessMode)) {
        return session->Answer(injected, 0);
    }
    return session->Answer(session->link->SetAccessMode(mode), 0);
}

XRB_FILE XRB_OpenFile(XRB_SESSION session, int16_t tableNo) {
    return Open(session, tableNo, Call::OpenFile);
}

XRB_FILE XRB_OpenFileExclusive(XRB_SESSION session, int16_t tableNo) {
    return Open(session, tableNo, Call::OpenFileExclusive);
}

int16_t XRB_CloseFile(XRB_FILE file) {
    EngineState& engine = Engine();
    OpenTable* open = engine.files.Find(file);
    if (open == nullptr) {
        return XRB_NOT_OPEN;
    }
    // The session and the table number are taken out before CloseFile, because `open` points to
    // the entry that the close removes.
    Session& session = *open->session;
    const int16_t fileNo = open->table->number;
    if (const int16_t injected = InjectedStatus(Call::CloseFile)) {
        return session.Answer(injected, fileNo);
    }
    engine.CloseFile(file);
    return session.Answer(XRB_OK, fileNo);
}

int16_t XRB_FindRec(XRB_FILE file, int16_t keyNo, const void* keyValue, void* record) {
    OpenTable* open = Engine().files.Find(file);
    if (open == nullptr) {
        return XRB_NOT_OPEN;
    }
    Session& session = *open->session;
    const Table& table = *open->table;
    const Key* key = KeyOfTable(table, keyNo);
    if (const int16_t injected = InjectedStatus(
            Call::FindRec, key != nullptr && key->length >= 4 ? keyValue : nullptr)) {
        return session.Answer(injected, table.number);
    }
    // Checked after the fault hook, so an injected status wins even over bad arguments.
    if (key == nullptr || keyValue == nullptr || record == nullptr) {
        return session.Answer(XRB_BAD_KEY, table.number);
    }
    Storage& storage = *open->storage;
    const auto* value = static_cast<const uint8_t*>(keyValue);
    auto* out = static_cast<uint8_t*>(record);
    // After the find, cached or not: a record another module has locked reads as busy.
    if (!storage.LocksMayExist(table)) [[likely]] {
        // No lock to keep out of the buffer: the record goes straight there. One taken while
        // it was read still makes the answer busy.
        int16_t status = storage.FindInto(table, *key, value, out);
        if (status == XRB_OK && storage.LocksMayExist(table) && storage.IsLocked(table, out)) {
            status = XRB_BUSY;
        }
        return session.Answer(status, table.number);
    }
    // `data` points at the record where the storage has it. The copy waits until IsLocked has
    // answered, so here a locked record's bytes do not reach the caller.
    const uint8_t* data = nullptr;
    int16_t status = storage.Find(table, *key, value, data);
    if (status == XRB_OK && storage.IsLocked(table, data)) {
        status = XRB_BUSY;
    }
    if (status == XRB_OK) {
        std::memcpy(record, data, table.recordLength);
    }
    return session.Answer(status, table.number);
}

// Starts a set and reads its first record in the same call. A handle is given only when that read
// succeeds, so a set with no records gives 0 and leaves the storage's status in the session. The
// key value may be shorter than the key, and then acts as a prefix.
XRB_SET XRB_StartSet(XRB_FILE file, int16_t keyNo, int16_t /*zero*/, const void* keyValue,
                     void* record, int16_t length) {
    EngineState& engine = Engine();
    OpenTable* open = engine.files.Find(file);
    if (open == nullptr) {
        return 0;
    }
    Session& session = *open->session;
    const Table& table = *open->table;
    const bool faultKey = keyValue != nullptr && length >= 4;
    if (const int16_t injected = InjectedStatus(Call::StartSet, faultKey ? keyValue : nullptr)) {
        session.Answer(injected, table.number);
        return 0;
    }
    const Key* key = KeyOfTable(table, keyNo);
    // A null key value is allowed with length 0, which asks for a set with no prefix.
    if (key == nullptr || length < 0 || (keyValue == nullptr && length > 0) || record == nullptr) {
        session.Answer(XRB_BAD_KEY, table.number);
        return 0;
    }
    // Bytes past the key's length are ignored: for an 8-byte key, a length of 12 uses 8 and a
    // length of 3 uses 3.
    const auto bytes = std::min<size_t>(static_cast<size_t>(length), key->length);
    const auto* value = static_cast<const uint8_t*>(keyValue);
    OpenSet set{file, *open, {&table, key, {}, {}, {}}};
    if (faultKey) {
        set.hasFaultKey = true;
        // Copied, because XRB_NextRecInSet gets no key value and the caller's buffer may be gone
        // by then.
        std::memcpy(set.faultKey, keyValue, sizeof set.faultKey);
    }
    uint8_t encoded[kMaxIndexKey];
    bool exact = true;
    // EncodeKeyPrefix fills `encoded` and returns its length while the arguments are evaluated,
    // before assign copies the bytes. With 0 bytes it is not called, so a null value is not read
    // and `exact` stays true.
    set.place.prefix.assign(reinterpret_cast<const char*>(encoded),
                            bytes == 0 ? 0 : EncodeKeyPrefix(*key, value, bytes, encoded, exact));
    // When the encoded prefix does not stand exactly for the bytes given, the raw bytes travel
    // with the place as well.
    if (!exact) {
        set.place.rawPrefix.assign(reinterpret_cast<const char*>(value), bytes);
    }
    // Next runs before the set is stored, so the place moved into engine.sets already stands after
    // the first record. On failure the local set is simply dropped.
    const int16_t status = open->storage->Next(set.place, record);
    if (status != XRB_OK) {
        session.Answer(status, table.number);
        return 0;
    }
    const XRB_SET handle = engine.sets.Add(std::move(set));
    session.Answer(XRB_OK, table.number);
    return handle;
}

// Returns 1 when a record was read and 0 otherwise. The end of the set and an error both give 0;
// the status in the session tells them apart.
int16_t XRB_NextRecInSet(XRB_SET setHandle, void* record) {
    EngineState& engine = Engine();
    OpenSet* set = engine.sets.Find(setHandle);
    if (set == nullptr) {
        // Said where the caller will look, or it would read an earlier call's status.
        AnswerLatest(XRB_NO_SET);
        return 0;
    }
    const OpenTable& open = set->open;
    Session& session = *open.session;
    const int16_t fileNo = open.table->number;
    if (const int16_t injected =
            InjectedStatus(Call::NextRecInSet, set->hasFaultKey ? set->faultKey : nullptr)) {
        session.Answer(injected, fileNo);
        return 0;
    }
    // Refused before Next is called, so the place does not move and no record is skipped.
    if (record == nullptr) {
        session.Answer(XRB_BAD_KEY, fileNo);
        return 0;
    }
    const int16_t status = open.storage->Next(set->place, record);
    return session.Answer(status, fileNo) == XRB_OK ? 1 : 0;
}

int16_t XRB_EndSet(XRB_SET setHandle) {
    EngineState& engine = Engine();
    OpenSet* set = engine.sets.Find(setHandle);
    if (set == nullptr) {
        return AnswerLatest(XRB_NO_SET);
    }
    // Taken before Remove, since `set` points to the entry that goes. An injected status returns
    // earlier and leaves the set open.
    Session& session = *set->open.session;
    const int16_t fileNo = set->open.table->number;
    if (const int16_t injected = InjectedStatus(Call::EndSet)) {
        return session.Answer(injected, fileNo);
    }
    engine.sets.Remove(setHandle);
    return session.Answer(XRB_OK, fileNo);
}

int16_t XRB_GetLastResultNum(XRB_SESSION sessionNo) {
    const Session* session = Engine().FindSession(sessionNo);
    // Reading the outcome does not change it, so the GetLast calls can be made in any order after
    // a failure.
    return session != nullptr ? session->lastResult : int16_t{XRB_NO_SESSION};
}

int16_t XRB_GetLastErrorNum(XRB_SESSION sessionNo) {
    const Session* session = Engine().FindSession(sessionNo);
    return session != nullptr ? session->lastError : int16_t{XRB_NO_SESSION};
}

int16_t XRB_GetLastFileNum(XRB_SESSION sessionNo) {
    const Session* session = Engine().FindSession(sessionNo);
    // 0 is also the number passed by calls that concern no file, so it does not by itself show
    // that the session is missing.
    return session != nullptr ? session->lastFile : 0;
}

void XRB_SetServerTimeout(int32_t seconds) {
    // Multiplied as long long, since 3,000,000 s would give 3,000,000,000 ms, more than 32 signed
    // bits hold. Zero and negative values both pass a limit of 0.
    qlmdb::SetServerAnswerLimit(std::chrono::milliseconds(seconds > 0 ? 1000LL * seconds : 0));
}

int16_t XRB_GetLastReasonText(char* text, int16_t size) {
    if (text == nullptr || size <= 0) {
        return 0;
    }
    const std::string reason =
        !Engine().lastReason.empty() || !ServerSilent() ? Engine().lastReason : NoAnswerReason();
    // One byte is kept for the terminator: with size 5, at most 4 characters are copied and 4 is
    // returned. A longer reason is cut, and the count fits int16_t because it is below `size`.
    const size_t n = std::min(reason.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, reason.data(), n);
    text[n] = '\0';
    return static_cast<int16_t>(n);
}

}  // extern "C"
