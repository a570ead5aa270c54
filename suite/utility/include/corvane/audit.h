// The suite's audit trail of disclosures (report runs): an append-only file of JSON lines in
// the suite's folder, each line carrying the SHA-256 of the line before it, so that a changed
// or removed line shows. Written by the programs through QLM_AuditAppend, read by the tools.
//
// Line: {"seq":N,"prev":"<64 hex>","time":"YYYY-MM-DDTHH:MM:SSZ","host":"..","user":"..",...}
// with the caller's fields after "user", in the caller's order. The first line's "prev" is 64
// zeros. The file is the user's own regular file with mode 0600, appended under an exclusive
// lock with one write and flushed to disk before the append returns; a write the disk takes
// only in part is cut back off. A line that a crash cut short is ended by the next append
// and sealed by an entry {"event":"sealed","cut_line_sha256":"<its SHA-256>"} in the chain.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Thrown by the functions below: the trail cannot be opened, locked, read or written, is not
// the user's own private regular file, or ends in a damaged line (a line cut short is sealed,
// not refused). what() names the file.
class AuditTrailError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AuditField {
    std::string name;
    std::string value;
    bool number = false;  // written bare: value must be an integer's text
};

// The trail's path: audit.jsonl in SuiteHome().
std::string AuditTrailPath();

// Appends one line with the given fields after seq, prev, time, host and the signed-on user;
// creates the trail (and the suite's folder) when missing. Returns the new line's seq.
// With DataPath a server URI the line goes to the server's trail too, in its own chain; there
// a field "run" that names an entry this process appended names that entry's server line.
// Throws AuditTrailError.
long AppendAuditEntry(const std::vector<AuditField>& fields);

// One line of the trail as stored, and its fields in order (numbers as their texts).
struct AuditLine {
    int lineNumber = 0;  // 1 = the file's first line
    std::string text;
    std::vector<std::pair<std::string, std::string>> fields;
    // The value of a field, empty when the line has none.
    std::string Field(const std::string& name) const;
};

// The trail's lines in order: the server's with DataPath a server URI, else the file's;
// empty when there is no trail. A line that is not a flat
// JSON object of strings and integers has no fields. Throws AuditTrailError when it cannot
// be read.
std::vector<AuditLine> ReadAuditTrail();

struct AuditChainCheck {
    std::string trail;  // which trail was read: the file's path, or the server's table
    bool intact = true;
    int lines = 0;        // lines read
    int brokenLine = 0;   // the first line at fault when not intact
    int sealedLines = 0;  // lines cut short by a crash and sealed by the entry after them
    std::string why;      // what is wrong there
};
// Checks every line of the workstation's file against the one before it: its seq follows,
// its prev is the SHA-256 of the line before, and it is a well-formed entry or a cut line
// sealed by the next. Throws AuditTrailError when unreadable.
AuditChainCheck VerifyAuditFile();
// The same check of the server's trail when DataPath is a server URI (nothing for a folder);
// a server without the table daybrook_audit fails it. Throws AuditTrailError when the server
// cannot be read.
std::optional<AuditChainCheck> VerifyServerAuditTrail();

}  // namespace corvane
