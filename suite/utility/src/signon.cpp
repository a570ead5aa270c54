// Sign-on as the program sees it: the dialog comes from the presenter, the state of who is
// signed on lives here for the life of the process.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "corvane/presenter.h"
#include "corvane/users.h"
#include "desktop.h"
#include "qlm32.h"

namespace corvane {
namespace {

// Keeps two pieces of process-wide state, the name last noted as signed on and an override flag,
// and connects the C entry points with the presenter and the user check. A granted check stores
// its name under the mutex, and readers receive a copy. The flag is atomic and needs no mutex;
// once set, it stays set until the process ends.
std::mutex signedOnMutex;
std::string signedOnName;
std::atomic<bool> overrideToLoggedIn{false};

}  // namespace

void NoteSignedOn(const std::string& name) {
    std::lock_guard lock(signedOnMutex);
    signedOnName = name;
}

std::string SignedOnUser() {
    std::lock_guard lock(signedOnMutex);
    // The copy is made before the lock is released, so a later sign-on cannot change the string a
    // caller holds.
    return signedOnName;
}

bool OverrideToLoggedIn() {
    return overrideToLoggedIn.load();
}

}  // namespace corvane

extern "C" {

int16_t QLM_SignOn(HWND window, int16_t right, int16_t) {
    return static_cast<int16_t>(corvane::CurrentPresenter().SignOn(window, right));
}

void QLM_SetOverrideToLoggedIn(void) {
    corvane::overrideToLoggedIn.store(true);
}

int16_t QLM_CheckSignOn(const char* name, const char* password, int16_t right, char* why,
                        int16_t whySize) {
    // A null name or password is checked as an empty string.
    const std::string user = name != nullptr ? name : "";
    std::string reason;
    int16_t answer = QLM_CHECK_UNAVAILABLE;
    switch (corvane::CheckUser(user, password != nullptr ? password : "", right, &reason)) {
        case corvane::CheckResult::Granted:
            // Only this path changes the signed-on name; a failed check leaves the earlier user in
            // place. It returns early, so why stays untouched.
            corvane::NoteSignedOn(user);
            return QLM_CHECK_GRANTED;
        case corvane::CheckResult::WrongNameOrPassword:
            answer = QLM_CHECK_WRONG_NAME_OR_PASSWORD;
            break;
        case corvane::CheckResult::NoRight:
            answer = QLM_CHECK_NO_RIGHT;
            break;
        case corvane::CheckResult::DamagedEntry:
            answer = QLM_CHECK_DAMAGED_ENTRY;
            break;
        case corvane::CheckResult::Unavailable:
            break;
    }
    if (why != nullptr && whySize > 0) {
        // One byte is kept for the terminator: a whySize of 8 takes at most 7 bytes of the reason.
        const std::size_t length = std::min(reason.size(), static_cast<std::size_t>(whySize) - 1);
        std::memcpy(why, reason.data(), length);
        why[length] = '\0';
    }
    return answer;
}

}  // extern "C"
