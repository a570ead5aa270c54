// Sign-on as the program sees it: the dialog comes from the presenter, the state of who is
// signed on lives here for the life of the process.
#include <atomic>
#include <mutex>
#include <string>

#include "corvane/presenter.h"
#include "corvane/users.h"
#include "qlm32.h"

namespace corvane {
namespace {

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

}  // extern "C"
