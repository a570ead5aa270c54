// The users file: "name:right,right:hash" lines, private to its owner, replaced atomically.
#include "users_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "private_folder.h"

namespace corvane::detail {
namespace {

// Reads and writes the list of users with their rights and password hashes. ReadUsersFile checks
// the open file, takes its text through ReadAll and hands it to ParseUsersFile, which splits it
// into lines for ParseLine and ParseRights. WriteUsersFile builds the same format and swaps it in
// whole. Errors leave through Fail as UsersFileError, and one malformed line rejects the entire
// list instead of silently dropping a user.
[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw UsersFileError("users file " + path + ": " + why);
}

// Empty text is a user without rights and passes. The loop runs on when from equals the size, so
// the empty item after the comma in "1," is seen and refused; for "3,17" from goes 0, 2, 5 and
// stops.
std::vector<int> ParseRights(const std::string& text, bool* ok) {
    std::vector<int> rights;
    *ok = true;
    std::size_t from = 0;
    while (!text.empty() && from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = text.substr(from, comma - from);
        char* end = nullptr;
        const long right = std::strtol(item.c_str(), &end, 10);
        // A number too large for long comes back from strtol as the largest long and fails the
        // range test too; *end catches trailing characters as in "12x".
        if (item.empty() || *end != '\0' || right < 0 || right > 32767) {
            *ok = false;
            return {};
        }
        rights.push_back(static_cast<int>(right));
        from = comma + 1;
    }
    return rights;
}

// Only the first two colons divide the line, so a hash may hold colons but a name cannot. With
// fewer than two, rightsOk stays false and the check below refuses the line.
StoredUser ParseLine(const std::string& path, const std::string& line, int lineNumber) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    bool rightsOk = false;
    StoredUser user;
    if (second != std::string::npos) {
        user.entry.name = line.substr(0, first);
        user.entry.rights = ParseRights(line.substr(first + 1, second - first - 1), &rightsOk);
        user.hash = line.substr(second + 1);
    }
    if (!rightsOk || user.entry.name.empty() || user.hash.empty()) {
        Fail(path, "line " + std::to_string(lineNumber) + " is not name:rights:hash");
    }
    return user;
}

// Closes fd only when it fails, since Fail throws past the caller's close; after a success the
// caller closes it. The errno is saved first because close may change it.
std::string ReadAll(const std::string& path, int fd) {
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            close(fd);
            Fail(path, std::strerror(error));
        }
        if (got == 0) {
            return content;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::vector<StoredUser> ReadUsersFile(const std::string& path) {
    // Non-blocking: a FIFO planted at the name must be refused, not waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            // No file yet means no users; telling that apart from an error is left to the caller.
            return {};
        }
        Fail(path, std::strerror(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        Fail(path, "not a regular file");
    }
    // Hashes may be attacked offline: refuse a file that anyone but its owner could read,
    // or that another user could have written.
    if ((info.st_mode & 077) != 0 || info.st_uid != geteuid()) {
        close(fd);
        Fail(path, "must belong to this user and have mode 0600 (chmod 600)");
    }
    const std::string content = ReadAll(path, fd);
    close(fd);
    return ParseUsersFile(path, content);
}

// Blank lines are skipped but still counted, so the number in an error is the line's place in the
// text. The last line may lack its newline.
std::vector<StoredUser> ParseUsersFile(const std::string& path, std::string_view content) {
    std::vector<StoredUser> users;
    std::size_t from = 0;
    int lineNumber = 0;
    while (from < content.size()) {
        std::size_t end = content.find('\n', from);
        if (end == std::string::npos) {
            end = content.size();
        }
        ++lineNumber;
        const std::string line(content.substr(from, end - from));
        if (!line.empty()) {
            users.push_back(ParseLine(path, line, lineNumber));
        }
        from = end + 1;
    }
    return users;
}

void WriteUsersFile(const std::string& path, const std::vector<StoredUser>& users) {
    const auto slash = path.rfind('/');
    // A bare file name or one directly under / has no folder to make.
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(path.substr(0, slash))) {
        Fail(path, "its folder cannot be created");
    }
    std::string content;
    for (const StoredUser& user : users) {
        content += user.entry.name + ":";
        for (std::size_t i = 0; i < user.entry.rights.size(); ++i) {
            if (i > 0) {
                content += ',';
            }
            content += std::to_string(user.entry.rights[i]);
        }
        content += ":" + user.hash + "\n";
    }
    // Made beside the target because rename works only within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        Fail(path, std::string("cannot write: ") + std::strerror(errno));
    }
    std::size_t written = 0;
    bool ok = true;
    // write may take only part of the data, so each turn continues after the bytes already
    // written.
    while (ok && written < content.size()) {
        const ssize_t put = write(fd, content.data() + written, content.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        ok = put > 0;
        written += ok ? static_cast<std::size_t>(put) : 0;
    }
    // Synced before the rename, so that a crash does not leave the name on a file whose data never
    // reached the disk.
    ok = ok && fsync(fd) == 0;
    const int writeError = errno;
    // close stands first so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    // The rename replaces the old list in one step: a reader finds either the old or the new one,
    // and a failure before it leaves the old one in place.
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = ok ? errno : writeError;
        unlink(temporary.c_str());
        Fail(path, std::string("cannot write: ") + std::strerror(error));
    }
}

}  // namespace corvane::detail
