// The audit trail's copy on the practice's server: the table daybrook_audit (seq, line),
// one chain for every workstation, which the suite's role may add to and read but which a
// trigger keeps from being changed, deleted or emptied.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::detail {

// Appends the line that `lineFor(seq, prev)` makes, seq and prev following the server's last
// line, under a table lock; makes the table when missing. Returns the line's seq. Throws
// AuditTrailError naming the server's refusal.
long AppendServerAuditLine(const std::string& uri,
                           const std::function<std::string(long, const std::string&)>& lineFor);

// The server's lines in seq order; nothing when it holds no table daybrook_audit. Throws
// AuditTrailError.
std::optional<std::vector<std::string>> ReadServerAuditLines(const std::string& uri);

}  // namespace corvane::detail
