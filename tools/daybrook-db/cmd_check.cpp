// check: walks every table and key of a database and reports what does not agree. The walk
// runs in a child process, so that a page damaged past what LMDB survives ends the child,
// not the tool, and the tool can say where it happened.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "qlmdb/check.h"

namespace dbtool {
namespace {

void WriteLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The child's side: findings on standard output, and on `news` each index before it is
// walked, then "totals R E F" or "error TEXT".
[[noreturn]] void Walk(const std::string& folder, int news) {
    try {
        const qlmdb::CheckTotals totals = qlmdb::CheckDatabase(
            folder,
            [](const std::string& finding) {
                std::printf("%s\n", finding.c_str());
                std::fflush(stdout);
            },
            [news](const std::string& where) { WriteLine(news, "at " + where); });
        WriteLine(news, "totals " + std::to_string(totals.records) + " " +
                            std::to_string(totals.entries) + " " + std::to_string(totals.findings));
    } catch (const std::exception& error) {
        WriteLine(news, std::string("error ") + error.what());
    }
    std::fflush(stdout);
    ::_exit(0);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// The last line of `news` that begins with `tag` and a blank, without them; "" when none.
std::string LastLine(const std::string& news, const std::string& tag) {
    std::string found;
    size_t at = 0;
    while (at < news.size()) {
        const size_t end = news.find('\n', at);
        const std::string line = news.substr(at, end == std::string::npos ? end : end - at);
        if (line.rfind(tag + " ", 0) == 0) {
            found = line.substr(tag.size() + 1);
        }
        at = end == std::string::npos ? news.size() : end + 1;
    }
    return found;
}

void Check(const std::string& folder) {
    int news[2];
    if (::pipe2(news, O_CLOEXEC) != 0) {
        throw CommandError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        throw CommandError(std::string("cannot start the check: ") + std::strerror(errno));
    }
    if (child == 0) {
        ::close(news[0]);
        Walk(folder, news[1]);
    }
    ::close(news[1]);
    const std::string said = ReadAll(news[0]);
    ::close(news[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (const std::string error = LastLine(said, "error"); !error.empty()) {
        throw CommandError(error);
    }
    const std::string totals = LastLine(said, "totals");
    if (totals.empty()) {
        const std::string how = WIFSIGNALED(status)
                                    ? std::string("signal ") + ::strsignal(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status));
        throw CommandError(folder + " is damaged: reading " + LastLine(said, "at") +
                           " ended the check (" + how + ")");
    }
    unsigned long long records = 0;
    unsigned long long entries = 0;
    unsigned long long findings = 0;
    std::sscanf(totals.c_str(), "%llu %llu %llu", &records, &entries, &findings);
    std::printf("%llu records, %llu index entries: ", records, entries);
    if (findings != 0) {
        std::printf("%llu inconsistencies\n", findings);
        std::fflush(stdout);
        throw CommandError(folder + " is inconsistent");
    }
    std::printf("consistent\n");
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
    static std::string folder;
    CLI::App* check = app.add_subcommand(
        "check",
        "Walk every table and key of the database and say what is inconsistent: record "
        "lengths, keys that do not match their records, records that no key reaches; exit "
        "status 1 when anything is");
    check->add_option("DIR", folder, "Database folder")->required();
    check->callback([] {
        WarnOfServerAccess(folder);
        Check(folder);
    });
}

}  // namespace dbtool
