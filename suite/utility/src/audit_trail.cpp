// The audit trail: appending a chained line under an exclusive lock, reading and checking it.
#include "corvane/audit.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "audit_server.h"
#include "corvane/home.h"
#include "corvane/users.h"
#include "json_line.h"
#include "private_folder.h"
#include "server_link.h"

namespace corvane {
namespace {

// A line is a few hundred bytes; anything this long at the end is not one of ours.
constexpr off_t kLongestLine = 64 * 1024;
constexpr char kFirstPrev[] = "0000000000000000000000000000000000000000000000000000000000000000";

[[noreturn]] void Fail(const std::string& why) {
    throw AuditTrailError("audit trail " + AuditTrailPath() + ": " + why);
}
[[noreturn]] void FailErrno(const char* what) {
    Fail(std::string(what) + ": " + std::strerror(errno));
}

// Owns one open descriptor and closes it on leaving scope, also when a check throws. The flock
// lock belongs to the open file, so this close is what releases it. Copying is deleted because two
// owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Gives 64 lowercase hex digits, two for each of the 32 digest bytes, plus the terminator that
// sodium_bin2hex writes. The chain compares these as text, so the form must stay the same for old
// trails to verify.
std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The trail must be the user's own regular file that nobody else may read or write.
void CheckPrivate(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        FailErrno("cannot inspect");
    }
    if (!S_ISREG(info.st_mode)) {
        Fail("not a regular file");
    }
    if (info.st_uid != geteuid()) {
        Fail("owned by another user");
    }
    // Masks out the owner's bits: 0600 leaves 0 and passes, while 0640 leaves 040 and is refused.
    if ((info.st_mode & 077) != 0) {
        Fail("readable or writable by group or others");
    }
}

// Checks the open trail, takes the lock (LOCK_EX or LOCK_SH) and returns its size under it.
off_t LockedSize(int fd, int lock) {
    CheckPrivate(fd);
    if (flock(fd, lock) != 0) {
        FailErrno("cannot lock");
    }
    // The size is taken only once the lock is held, since another process may have appended while
    // this one waited. An older size would make LastLine chain to a line that is no longer the
    // last.
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        FailErrno("cannot inspect");
    }
    return info.st_size;
}

// Reads by position and leaves the file offset alone. It goes on after short reads and interrupted
// calls; when the file ends early the result is cut to the bytes that came.
std::string ReadFrom(int fd, off_t offset, off_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            FailErrno("cannot read");
        }
        if (got == 0) {
            bytes.resize(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// The last line of a trail of size bytes, without its line end; empty for an empty trail.
std::string LastLine(int fd, off_t size) {
    if (size == 0) {
        return {};
    }
    // Only the last 64 KiB are read, so appending costs the same however long the trail grows.
    const off_t from = size > kLongestLine ? size - kLongestLine : 0;
    std::string tail = ReadFrom(fd, from, size - from);
    if (tail.empty() || tail.back() != '\n') {
        Fail("its last line is cut short; 'daybrook-db audit verify' tells more");
    }
    tail.pop_back();
    // With its final line end gone, "a\nb" has its last break at 1 and gives "b". Finding no break
    // means a trail of one line if the whole file was read, but an overlong line if the read began
    // further in.
    const std::size_t start = tail.rfind('\n');
    if (start == std::string::npos && from > 0) {
        Fail("its last line is too long; 'daybrook-db audit verify' tells more");
    }
    return start == std::string::npos ? tail : tail.substr(start + 1);
}

// Gives the seq of a trail line, or -1 when the line does not parse, does not begin with seq, or
// holds anything but a whole number above 0. AppendAuditEntry refuses to chain onto a line that
// gives -1.
long SeqOf(const std::string& line) {
    const auto fields = detail::ParseFlatJson(line);
    if (!fields || fields->empty() || (*fields)[0].first != "seq") {
        return -1;
    }
    char* end = nullptr;
    const long seq = std::strtol((*fields)[0].second.c_str(), &end, 10);
    return *end == '\0' && seq > 0 ? seq : -1;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The buffer starts zeroed and its last byte is kept from gethostname, so even a cut name is
// terminated. On failure the name is empty and the entry is still written.
std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// Expects line to start as a lone "{": a size of 1 marks the first member, which takes no comma. A
// number's value goes in unquoted and unchecked, so EntryBody tests the caller's numbers with
// IsInteger first.
void AppendMember(std::string& line, const std::string& name, const std::string& value,
                  bool number) {
    line += line.size() == 1 ? "" : ",";
    detail::AppendJsonString(line, name);
    line += ':';
    if (number) {
        line += value;
    } else {
        detail::AppendJsonString(line, value);
    }
}

bool IsInteger(const std::string& text) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    if (at == text.size()) {
        return false;
    }
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}

void WriteWhole(int fd, const std::string& bytes) {
    // O_APPEND puts the one write at the end; a short write would leave a cut line.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size())) {
        if (written < 0) {
            FailErrno("cannot write");
        }
        Fail("cannot write: the disk took only part of the line");
    }
    // Returns only after the line has reached the disk, so the server's copy is not asked for
    // before the local one is stored.
    if (fdatasync(fd) != 0) {
        FailErrno("cannot flush to disk");
    }
}

// An entry's members after seq and prev: the time, the workstation, the user and the
// caller's fields, with the closing brace. Throws AuditTrailError for a bad number.
std::string EntryBody(const std::vector<AuditField>& fields) {
    std::string body = "{";
    AppendMember(body, "time", UtcNow(), false);
    AppendMember(body, "host", HostName(), false);
    AppendMember(body, "user", SignedOnUser(), false);
    for (const AuditField& field : fields) {
        if (field.number && !IsInteger(field.value)) {
            Fail("field " + field.name + " is not a number");
        }
        AppendMember(body, field.name, field.value, field.number);
    }
    // The opening brace was there only for AppendMember's comma rule. It is dropped because
    // EntryLine puts its own brace, seq and prev in front.
    return body.substr(1) + "}";
}

// Places seq first and prev second, the order that SeqOf and VerifyAuditTrail look for. The body
// comes in ready-made, so the local and the server line differ only in these two members.
std::string EntryLine(long seq, const std::string& prev, const std::string& body) {
    std::string line = "{";
    AppendMember(line, "seq", std::to_string(seq), true);
    AppendMember(line, "prev", prev, false);
    return line + "," + body;
}

// The trail's lines, numbered from 1, with their fields.
std::vector<AuditLine> LinesOf(const std::vector<std::string>& texts) {
    std::vector<AuditLine> lines;
    for (const std::string& text : texts) {
        AuditLine line;
        line.lineNumber = static_cast<int>(lines.size()) + 1;
        line.text = text;
        if (auto fields = detail::ParseFlatJson(line.text)) {
            line.fields = std::move(*fields);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::string AuditTrailPath() {
    return SuiteHome() + "/audit.jsonl";
}

std::string AuditLine::Field(const std::string& name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

long AppendAuditEntry(const std::vector<AuditField>& fields) {
    // The body is built once and before the file is opened, so a bad number leaves no trace in the
    // trail, and both chains record the same time.
    const std::string body = EntryBody(fields);
    if (!detail::MakePrivateFolder(SuiteHome())) {
        Fail("its folder cannot be made");
    }
    // O_NOFOLLOW refuses a symbolic link in the trail's place, and mode 0600 lets a newly made
    // file pass CheckPrivate.
    const Descriptor trail(
        open(AuditTrailPath().c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (trail.get() < 0) {
        FailErrno("cannot open");
    }
    // LockedSize runs as an argument, so the exclusive lock is held before LastLine reads. It
    // stays held until this method returns, through the write and the server call, so that two
    // processes cannot take the same seq.
    const std::string last = LastLine(trail.get(), LockedSize(trail.get(), LOCK_EX));
    long seq = 1;
    if (!last.empty()) {
        const long lastSeq = SeqOf(last);
        if (lastSeq < 0) {
            Fail("its last line is damaged; 'daybrook-db audit verify' tells more");
        }
        seq = lastSeq + 1;
    }

    const std::string line = EntryLine(seq, last.empty() ? kFirstPrev : Sha256Hex(last), body);
    WriteWhole(trail.get(), line + "\n");
    // With the practice on a server its trail there gets the entry too, in its own chain.
    if (const auto uri = detail::PracticeServerUri()) {
        // The server numbers and chains its lines by its own last line, so serverSeq may differ
        // from seq; the caller gets the local one.
        detail::AppendServerAuditLine(*uri, [&](long serverSeq, const std::string& serverLast) {
            return EntryLine(serverSeq, serverLast.empty() ? kFirstPrev : Sha256Hex(serverLast),
                             body);
        });
    }
    return seq;  // the lock goes with the descriptor
}

// With a practice server set, the lines come from there and the local file is not opened. A local
// trail that does not exist yet reads as empty, while any other failure to open throws.
std::vector<AuditLine> ReadAuditTrail() {
    if (const auto uri = detail::PracticeServerUri()) {
        return LinesOf(detail::ReadServerAuditLines(*uri));
    }
    const Descriptor trail(open(AuditTrailPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (trail.get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        FailErrno("cannot open");
    }
    const std::string content = ReadFrom(trail.get(), 0, LockedSize(trail.get(), LOCK_SH));
    std::vector<std::string> texts;
    std::size_t from = 0;
    while (from < content.size()) {
        std::size_t end = content.find('\n', from);
        // A last line without its line end is kept as a line, so that a cut entry shows up in the
        // check instead of vanishing.
        if (end == std::string::npos) {
            end = content.size();
        }
        texts.push_back(content.substr(from, end - from));
        from = end + 1;
    }
    return LinesOf(texts);
}

AuditChainCheck VerifyAuditTrail() {
    const std::vector<AuditLine> lines = ReadAuditTrail();
    AuditChainCheck check;
    check.lines = static_cast<int>(lines.size());
    const auto broken = [&](int line, std::string why) {
        check.intact = false;
        check.brokenLine = line;
        check.why = std::move(why);
        return check;
    };
    std::string expectedPrev = kFirstPrev;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AuditLine& line = lines[i];
        if (line.fields.size() < 2 || line.fields[0].first != "seq" ||
            line.fields[1].first != "prev") {
            return broken(line.lineNumber, "not an entry of the trail");
        }
        if (line.Field("seq") != std::to_string(i + 1)) {
            return broken(line.lineNumber, "seq " + line.Field("seq") + " where " +
                                               std::to_string(i + 1) +
                                               " follows: a line before it was removed");
        }
        if (line.Field("prev") != expectedPrev) {
            return broken(line.lineNumber, "the line before it was changed or removed");
        }
        // The hash covers the stored text and not the parsed fields, so even a change of spelling
        // within a line breaks the prev of the next.
        expectedPrev = Sha256Hex(line.text);
    }
    return check;
}

}  // namespace corvane
