// The batch tool's sign-on: the password is read byte by byte into one buffer that nothing
// copies, so that wiping it leaves no trace in memory.
#include "sign_on.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop.h"
#include "qlm32.h"

namespace {

// The password as typed; wiped when it goes out of scope.
class PasswordBuffer {
  public:
    static constexpr std::size_t kCapacity = 1024;
    PasswordBuffer() = default;
    ~PasswordBuffer() { explicit_bzero(bytes_, sizeof bytes_); }
    PasswordBuffer(const PasswordBuffer&) = delete;
    PasswordBuffer& operator=(const PasswordBuffer&) = delete;

    // Reads one line from standard input; false at the end of the input with nothing read.
    bool ReadLine() {
        bool any = false;
        char c = 0;
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || c == '\n') {
                break;
            }
            any = true;
            if (length_ < kCapacity) {
                bytes_[length_] = c;
            }
            ++length_;
        }
        if (length_ > 0 && length_ <= kCapacity && bytes_[length_ - 1] == '\r') {
            --length_;
        }
        explicit_bzero(&c, sizeof c);
        return any;
    }
    bool tooLong() const { return length_ > kCapacity; }
    // The password, terminated; valid while the buffer lives.
    const char* text() {
        bytes_[length_ < kCapacity ? length_ : kCapacity] = '\0';
        return bytes_;
    }

  private:
    char bytes_[kCapacity + 1] = {};
    std::size_t length_ = 0;
};

// Core dumps off while a password is in memory: a dump would carry it to disk.
class NoCoreDumps {
  public:
    NoCoreDumps() {
        haveLimit_ = getrlimit(RLIMIT_CORE, &saved_) == 0;
        const rlimit none{0, haveLimit_ ? saved_.rlim_max : 0};
        setrlimit(RLIMIT_CORE, &none);
        wasDumpable_ = prctl(PR_GET_DUMPABLE) == 1;
        prctl(PR_SET_DUMPABLE, 0);
    }
    ~NoCoreDumps() {
        if (wasDumpable_) {
            prctl(PR_SET_DUMPABLE, 1);
        }
        if (haveLimit_) {
            setrlimit(RLIMIT_CORE, &saved_);
        }
    }
    NoCoreDumps(const NoCoreDumps&) = delete;
    NoCoreDumps& operator=(const NoCoreDumps&) = delete;

  private:
    rlimit saved_{};
    bool haveLimit_ = false;
    bool wasDumpable_ = false;
};

// The terminal's settings before echo went off, for the signal handlers to put back, and
// the settings with echo off, for them to take again.
termios savedTerminal{};
termios quietTerminal{};

extern "C" void RestoreTerminalAndEnd(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    raise(signal);  // the handler was reset: the signal now ends the process as it would have
}

// Ctrl-Z: the shell gets its terminal back as it was, then the process stops as it would
// have; once continued, the handler is set again.
extern "C" void RestoreTerminalAndStop(int) {
    const int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // the stop takes place here
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    errno = savedErrno;
}

// Continued (after Ctrl-Z, or a stop that could not be caught): echo off again.
extern "C" void TakeTerminalAgain(int) {
    const int savedErrno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &quietTerminal);
    errno = savedErrno;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct StopSignal {
    int signal;
    void (*handler)(int);
};
constexpr StopSignal kStopSignals[] = {{SIGTSTP, RestoreTerminalAndStop},
                                       {SIGCONT, TakeTerminalAgain}};

// Echo off on the terminal of standard input, put back on destruction or by a signal that
// ends or stops the process (and taken again when it continues).
class EchoOff {
  public:
    EchoOff() {
        active_ = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
        if (!active_) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &action, &previous_[i]);
        }
        quietTerminal = savedTerminal;
        quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        struct sigaction stop {};
        sigemptyset(&stop.sa_mask);
        stop.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            stop.sa_handler = kStopSignals[i].handler;
            sigaction(kStopSignals[i].signal, &stop, &previousStop_[i]);
        }
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietTerminal);
    }
    ~EchoOff() {
        if (!active_) {
            return;
        }
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            sigaction(kStopSignals[i].signal, &previousStop_[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    bool active_ = false;
    struct sigaction previous_[std::size(kEndingSignals)]{};
    struct sigaction previousStop_[std::size(kStopSignals)]{};
};

bool ReadPassword(const std::string& user, PasswordBuffer& password) {
    if (isatty(STDIN_FILENO) == 0) {
        return password.ReadLine();
    }
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    std::fflush(stderr);
    bool read = false;
    {
        const EchoOff quiet;
        read = password.ReadLine();
    }
    std::fputc('\n', stderr);
    return read;
}

}  // namespace

bool SignOnBatchUser(const std::string& user) {
    const NoCoreDumps noDumps;
    PasswordBuffer password;
    if (!ReadPassword(user, password)) {
        std::fprintf(stderr, "daybrook-report: no password given\n");
        return false;
    }
    if (password.tooLong()) {
        std::fprintf(stderr, "daybrook-report: the password is longer than %zu characters\n",
                     PasswordBuffer::kCapacity);
        return false;
    }
    char why[200] = "";
    switch (QLM_CheckSignOn(user.c_str(), password.text(), QLM_RIGHT_UTILITIES, why, sizeof why)) {
        case QLM_CHECK_GRANTED:
            QLM_SetOverrideToLoggedIn();
            return true;
        case QLM_CHECK_WRONG_NAME_OR_PASSWORD:
        case QLM_CHECK_NO_RIGHT:
            // One text for both, so that a refusal never confirms a guessed password.
            std::fprintf(stderr,
                         "daybrook-report: sign-on refused: wrong name or password, or no right "
                         "to run utilities\n");
            return false;
        case QLM_CHECK_DAMAGED_ENTRY:
            std::fprintf(stderr,
                         "daybrook-report: sign-on refused: the users file's entry of this user "
                         "is damaged; set the password again with \"daybrook-db users add\"\n");
            return false;
        default:
            std::fprintf(stderr, "daybrook-report: sign-on unavailable: %s\n", why);
            return false;
    }
    return false;
}
