// The batch tool's sign-on.
#include "sign_on.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "desktop.h"
#include "qlm32.h"

namespace {

bool ReadLine(std::string* line) {
    if (!std::getline(std::cin, *line)) {
        return false;
    }
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return true;
}

}  // namespace

bool ReadPassword(const std::string& user, std::string* password) {
    if (isatty(STDIN_FILENO) == 0) {
        return ReadLine(password);
    }
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    std::fflush(stderr);
    termios saved{};
    const bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = ReadLine(password);
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    std::fputc('\n', stderr);
    return read;
}

bool SignOnBatchUser(const std::string& user, const std::string& password) {
    char why[200] = "";
    switch (QLM_CheckSignOn(user.c_str(), password.c_str(), QLM_RIGHT_UTILITIES, why, sizeof why)) {
        case QLM_CHECK_GRANTED:
            QLM_SetOverrideToLoggedIn();
            return true;
        case QLM_CHECK_WRONG_NAME_OR_PASSWORD:
            std::fprintf(stderr, "daybrook-report: sign-on refused: wrong name or password\n");
            return false;
        case QLM_CHECK_NO_RIGHT:
            std::fprintf(stderr, "daybrook-report: sign-on refused: %s may not run utilities\n",
                         user.c_str());
            return false;
        default:
            std::fprintf(stderr, "daybrook-report: sign-on unavailable: %s\n", why);
            return false;
    }
}
