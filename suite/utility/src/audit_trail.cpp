// The audit trail: appending a chained line under an exclusive lock, reading and checking it.
#include "corvane/audit.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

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
// The entry that seals a line cut short, and its field with the cut line's SHA-256.
constexpr char kSealEvent[] = "sealed";
constexpr char kSealedLineField[] = "cut_line_sha256";
// The field by which an end entry names its start's seq.
constexpr char kRunField[] = "run";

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

// The trail's end: its last complete line, without its line end, and what follows it when
// a crash cut the last write short (empty when the trail ends in a line end).
struct TrailEnd {
    std::string lastLine;
    std::string cutLine;
};

TrailEnd ReadTrailEnd(int fd, off_t size) {
    if (size == 0) {
        return {};
    }
    const off_t from = size > kLongestLine ? size - kLongestLine : 0;
    std::string tail = ReadFrom(fd, from, size - from);
    TrailEnd end;
    const std::size_t lastBreak = tail.rfind('\n');
    if (lastBreak + 1 != tail.size()) {
        if (lastBreak == std::string::npos && from > 0) {
            Fail("its last line is too long; 'daybrook-db audit verify' tells more");
        }
        end.cutLine = tail.substr(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        tail.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    if (tail.empty()) {
        return end;
    }
    tail.pop_back();
    const std::size_t start = tail.rfind('\n');
    if (start == std::string::npos && from > 0) {
        Fail("its last line is too long; 'daybrook-db audit verify' tells more");
    }
    end.lastLine = start == std::string::npos ? tail : tail.substr(start + 1);
    return end;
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

// Appends bytes with one write (O_APPEND puts it at the end, which is lineStart under the
// lock) and flushes them to disk. When the disk takes only part of them, or cannot flush
// them, the file is cut back to lineStart: no half line stays for later appends to meet.
void AppendWhole(int fd, off_t lineStart, const std::string& bytes) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const int writeError = errno;
    std::string why;
    if (written < 0) {
        why = std::string("cannot write: ") + std::strerror(writeError);
    } else if (written != static_cast<ssize_t>(bytes.size())) {
        why = "cannot write: the disk took only " + std::to_string(written) + " of " +
              std::to_string(bytes.size()) + " bytes (is it full?)";
    } else if (fdatasync(fd) != 0) {
        why = std::string("cannot flush to disk: ") + std::strerror(errno);
    } else {
        return;
    }
    if (written > 0 && (ftruncate(fd, lineStart) != 0 || fdatasync(fd) != 0)) {
        Fail(why + "; the part written stays, and the next entry seals it");
    }
    Fail(why + "; the trail is as it was");
}

// An entry's members after seq and prev: the time, the workstation, the user and the
// caller's fields, with the closing brace. Throws AuditTrailError for a bad number.
std::string EntryBody(const std::vector<AuditField>& fields, const std::string& time) {
    std::string body = "{";
    AppendMember(body, "time", time, false);
    AppendMember(body, "host", HostName(), false);
    AppendMember(body, "user", SignedOnUser(), false);
    for (const AuditField& field : fields) {
        if (field.number && !IsInteger(field.value)) {
            Fail("field " + field.name + " is not a number");
        }
        AppendMember(body, field.name, field.value, field.number);
    }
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

// The server's line of each entry this process appended to both trails, by the file's seq:
// an end entry's run names the file's line, and the server's copy must name the server's.
std::mutex serverLinesLock;
std::map<std::pair<std::string, long>, long> serverLineOfEntry;  // by file and seq

void NoteServerLine(long fileSeq, long serverSeq) {
    const std::lock_guard<std::mutex> hold(serverLinesLock);
    serverLineOfEntry[{AuditTrailPath(), fileSeq}] = serverSeq;
}

std::vector<AuditField> ServerFields(std::vector<AuditField> fields) {
    const std::lock_guard<std::mutex> hold(serverLinesLock);
    for (AuditField& field : fields) {
        if (field.name != kRunField) {
            continue;
        }
        const auto start = serverLineOfEntry.find(
            {AuditTrailPath(), std::strtol(field.value.c_str(), nullptr, 10)});
        if (start != serverLineOfEntry.end()) {
            field.value = std::to_string(start->second);
        }
    }
    return fields;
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

// The workstation's own trail, audit.jsonl.
std::vector<AuditLine> ReadAuditFile() {
    // Non-blocking: a FIFO at the name is refused as no regular file, not waited on.
    const Descriptor trail(
        open(AuditTrailPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
        if (end == std::string::npos) {
            end = content.size();
        }
        texts.push_back(content.substr(from, end - from));
        from = end + 1;
    }
    return LinesOf(texts);
}

// Checks a trail's lines, read from `trail`, as VerifyAuditFile says.
AuditChainCheck CheckChain(const std::vector<AuditLine>& lines, std::string trail) {
    AuditChainCheck check;
    check.trail = std::move(trail);
    check.lines = static_cast<int>(lines.size());
    const auto broken = [&](int line, std::string why) {
        check.intact = false;
        check.brokenLine = line;
        check.why = std::move(why);
        return check;
    };
    std::string expectedPrev = kFirstPrev;
    long expectedSeq = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AuditLine& line = lines[i];
        // A line that a crash cut short is no entry, even when only its line end is missing;
        // the entry after it seals it.
        if (i + 1 < lines.size() && lines[i + 1].Field("event") == kSealEvent &&
            lines[i + 1].Field(kSealedLineField) == Sha256Hex(line.text)) {
            ++check.sealedLines;
            continue;
        }
        if (line.fields.size() < 2 || line.fields[0].first != "seq" ||
            line.fields[1].first != "prev") {
            return broken(line.lineNumber, i + 1 == lines.size()
                                               ? "cut short (the next entry seals it)"
                                               : "not an entry of the trail");
        }
        if (line.Field("seq") != std::to_string(expectedSeq)) {
            return broken(line.lineNumber, "seq " + line.Field("seq") + " where " +
                                               std::to_string(expectedSeq) +
                                               " follows: a line before it was removed");
        }
        if (line.Field("prev") != expectedPrev) {
            return broken(line.lineNumber, "the line before it was changed or removed");
        }
        expectedPrev = Sha256Hex(line.text);
        ++expectedSeq;
    }
    return check;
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
    const std::string time = UtcNow();
    const std::string body = EntryBody(fields, time);
    if (!detail::MakePrivateFolder(SuiteHome())) {
        Fail("its folder cannot be made");
    }
    const Descriptor trail(
        open(AuditTrailPath().c_str(),
             O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (trail.get() < 0) {
        FailErrno("cannot open");
    }
    const off_t size = LockedSize(trail.get(), LOCK_EX);
    const TrailEnd end = ReadTrailEnd(trail.get(), size);
    long seq = 1;
    if (!end.lastLine.empty()) {
        const long lastSeq = SeqOf(end.lastLine);
        if (lastSeq < 0) {
            Fail("its last line is damaged; 'daybrook-db audit verify' tells more");
        }
        seq = lastSeq + 1;
    }
    std::string prev = end.lastLine.empty() ? kFirstPrev : Sha256Hex(end.lastLine);

    // A line cut short by a crash is ended and sealed in the same write: an entry in the
    // chain that holds the cut line's SHA-256, so that the cut line, too, cannot change
    // unseen.
    std::string bytes;
    if (!end.cutLine.empty()) {
        const std::string seal = EntryLine(
            seq, prev,
            EntryBody({{"event", kSealEvent}, {kSealedLineField, Sha256Hex(end.cutLine)}}, time));
        bytes = "\n" + seal + "\n";
        prev = Sha256Hex(seal);
        ++seq;
    }
    bytes += EntryLine(seq, prev, body) + "\n";
    AppendWhole(trail.get(), size, bytes);
    // With the practice on a server its trail there gets the entry too, in its own chain,
    // where the run an end names is the server's line of its start.
    if (const auto uri = detail::PracticeServerUri()) {
        const std::string serverBody = EntryBody(ServerFields(fields), time);
        const long serverSeq =
            detail::AppendServerAuditLine(*uri, [&](long next, const std::string& serverLast) {
                return EntryLine(next, serverLast.empty() ? kFirstPrev : Sha256Hex(serverLast),
                                 serverBody);
            });
        NoteServerLine(seq, serverSeq);
    }
    return seq;  // the lock goes with the descriptor
}

std::vector<AuditLine> ReadAuditTrail() {
    if (const auto uri = detail::PracticeServerUri()) {
        return LinesOf(detail::ReadServerAuditLines(*uri).value_or(std::vector<std::string>{}));
    }
    return ReadAuditFile();
}

AuditChainCheck VerifyAuditFile() {
    return CheckChain(ReadAuditFile(), AuditTrailPath());
}

std::optional<AuditChainCheck> VerifyServerAuditTrail() {
    const auto uri = detail::PracticeServerUri();
    if (!uri) {
        return std::nullopt;
    }
    const std::string trail = "table daybrook_audit on the practice server";
    const auto lines = detail::ReadServerAuditLines(*uri);
    if (!lines) {
        AuditChainCheck missing;
        missing.trail = trail;
        missing.intact = false;
        missing.why =
            "the server holds no such table: it was renamed or dropped, or no report has run "
            "on this practice yet";
        return missing;
    }
    return CheckChain(LinesOf(*lines), trail);
}

}  // namespace corvane
