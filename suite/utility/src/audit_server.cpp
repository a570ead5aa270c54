// The server's audit table over libpq: made with its guard trigger on the first append.
#include "audit_server.h"

#include "corvane/audit.h"
#include "server_link.h"

namespace corvane::detail {
namespace {

// Keeps the shared chain of audit lines in a PostgreSQL table. An append is one transaction: it
// makes the table if needed, locks it, reads the last line, lets the caller build the next one
// from it and inserts that. A read returns the lines in seq order. A ServerFailure in either
// leaves as an AuditTrailError through Fail.
constexpr const char* kMakeTable[] = {
    "CREATE TABLE daybrook_audit (seq bigint PRIMARY KEY, line text NOT NULL)",
    "REVOKE ALL ON daybrook_audit FROM PUBLIC",
    "CREATE FUNCTION daybrook_audit_kept() RETURNS trigger LANGUAGE plpgsql AS "
    "$$BEGIN RAISE EXCEPTION 'the audit trail keeps its lines as written'; END$$",
    "CREATE TRIGGER daybrook_audit_kept BEFORE UPDATE OR DELETE ON daybrook_audit "
    "FOR EACH ROW EXECUTE FUNCTION daybrook_audit_kept()",
    "CREATE TRIGGER daybrook_audit_kept_whole BEFORE TRUNCATE ON daybrook_audit "
    "FOR EACH STATEMENT EXECUTE FUNCTION daybrook_audit_kept()"};

[[noreturn]] void Fail(const std::string& why) {
    throw AuditTrailError("audit trail on the practice server: " + why);
}

// For a missing name to_regclass gives null rather than an error, which would abort the append's
// open transaction.
bool HasTable(ServerLink& server) {
    auto r = server.Run("SELECT to_regclass('daybrook_audit') IS NOT NULL");
    return std::string_view(PQgetvalue(r.get(), 0, 0)) == "t";
}

}  // namespace

long AppendServerAuditLine(const std::string& uri,
                           const std::function<std::string(long, const std::string&)>& lineFor) {
    try {
        ServerLink server(uri);
        // PostgreSQL creates tables and triggers transactionally, so the table never shows up
        // without its guards.
        server.Run("BEGIN");
        if (!HasTable(server)) {
            for (const char* sql : kMakeTable) {
                server.Run(sql);
            }
        }
        server.Run("LOCK TABLE daybrook_audit IN EXCLUSIVE MODE");
        auto last = server.Run("SELECT seq, line FROM daybrook_audit ORDER BY seq DESC LIMIT 1");
        const bool first = PQntuples(last.get()) == 0;
        const long seq = first ? 1 : std::stol(PQgetvalue(last.get(), 0, 0)) + 1;
        // An empty previous line tells lineFor that the chain starts here, with seq 1.
        const std::string line = lineFor(seq, first ? "" : PQgetvalue(last.get(), 0, 1));
        server.Run("INSERT INTO daybrook_audit VALUES ($1, $2)", {std::to_string(seq), line});
        server.Run("COMMIT");
        return seq;
    } catch (const ServerFailure& e) {
        Fail(e.what());
    }
}

std::optional<std::vector<std::string>> ReadServerAuditLines(const std::string& uri) {
    try {
        ServerLink server(uri);
        if (!HasTable(server)) {
            // Kept apart from an empty list: VerifyServerAuditTrail reports a missing table as a
            // broken trail.
            return std::nullopt;
        }
        auto r = server.Run("SELECT line FROM daybrook_audit ORDER BY seq");
        std::vector<std::string> lines;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            lines.emplace_back(PQgetvalue(r.get(), row, 0));
        }
        return lines;
    } catch (const ServerFailure& e) {
        Fail(e.what());
    }
}

}  // namespace corvane::detail
