// A table's rows as the planner would estimate them: its current pages times the rows a page
// held when the table was last analyzed, or a patient's row density when it never was (a
// table that nothing analyzed yet). The rows ahead of a walk are the planner's estimate of
// a range of its key, read from EXPLAIN.
#include "pg_whole_reads.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pg_schema.h"

namespace qlmdb::internal::pg {
namespace {

constexpr int kUnanalyzedRowsPerPage = 40;

}  // namespace

bool WholeReads::Charge(Connection& connection, const Table& table, double micros) {
    // An empty accounts_ means that nothing was estimated yet. Prices are then fixed for the
    // session while charges only grow, so a table that reached its price stays there. At 10,000
    // estimated rows the price is 6,000, reached by the 120th charge of 50.
    if (accounts_.empty()) {
        Estimate(connection);
    }
    Account& account = accounts_[PlaceOf(table)];
    account.charged += micros;
    return account.charged >= account.price;
}

bool WholeReads::ChargeForPage(Connection& connection, const Table& table, size_t values,
                               const Page& page) {
    // A page that refers to 100 records is charged 50 + 100 * 7 = 750.
    if (Charge(connection, table, kRoundTrip + static_cast<double>(values) * kFetchedRow)) {
        return true;
    }
    // Looked up only after Charge, which fills accounts_ on its first call.
    Account& account = accounts_[PlaceOf(table)];
    account.values += static_cast<double>(values);
    account.pageRows += static_cast<double>(page.rows);
    // Pages without rows give no rate to divide by.
    if (account.pageRows == 0) {
        return false;
    }
    const double rate = account.values / account.pageRows;
    const double rowsPrice = account.price / kWholeRow;
    // A walk is taken to need no more records than the table's estimated rows. With a price of
    // 6,000 and half a record per row, 50,000 rows ahead give 25,000, capped to 10,000; at 7 each
    // that is 70,000, so the table is read whole.
    const double ahead = std::min(RowsAhead(connection, page) * rate, rowsPrice);
    return ahead * kFetchedRow >= account.price;
}

void WholeReads::Paged(const Table& source, size_t rows) {
    // A source not asked about yet keeps its -1, so that RowsAhead still asks the planner.
    if (!accounts_.empty() && accounts_[PlaceOf(source)].rowsAhead > 0) {
        Account& account = accounts_[PlaceOf(source)];
        // The estimate can be too low; a count below 0 would read as not asked and cause another
        // EXPLAIN.
        account.rowsAhead = std::max(0.0, account.rowsAhead - static_cast<double>(rows));
    }
}

double WholeReads::RowsAhead(Connection& connection, const Page& page) {
    Account& source = accounts_[PlaceOf(page.source)];
    if (source.rowsAhead < 0) {
        const auto* last = reinterpret_cast<const uint8_t*>(page.lastKey.data());
        // EXPLAIN without ANALYZE plans the query but does not run it.
        const Result r =
            connection.Query("EXPLAIN (FORMAT JSON) SELECT 1 FROM " + TableName(page.source) +
                                 " WHERE " + KeyColumn(page.key) + " > $1::bytea",
                             {HexText(last, page.lastKey.size())});
        const std::string plan = PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
        // The first match is the top node's estimate, ahead of any nested plan's. strtod skips the
        // space after the colon and stops at the comma. Without a match the count is 0, which also
        // keeps the question from being asked again.
        const size_t at = plan.find("\"Plan Rows\":");
        source.rowsAhead =
            at == std::string::npos
                ? 0
                : std::strtod(plan.c_str() + at + sizeof "\"Plan Rows\":" - 1, nullptr);
    }
    return source.rowsAhead;
}

void WholeReads::Estimate(Connection& connection) {
    std::string tables;
    for (const Table& table : Tables()) {
        tables += (tables.empty() ? "'" : ", '") + TableName(table) + "'::regclass";
    }
    // A table analyzed at 5,000 rows in 100 pages and now 200 pages long counts as 50 * 200 =
    // 10,000 rows. The ordinality keeps the rows in the order of Tables(), by which the accounts
    // are filled.
    const Result r = connection.Query(
        "SELECT (CASE WHEN c.relpages > 0 AND c.reltuples >= 0 THEN c.reltuples / c.relpages "
        "ELSE " +
        std::to_string(kUnanalyzedRowsPerPage) +
        " END * pg_relation_size(c.oid) / current_setting('block_size')::integer)::float8 "
        "FROM unnest(ARRAY[" +
        tables +
        "]) WITH ORDINALITY AS o(r, n) "
        "JOIN pg_class c ON c.oid = o.r ORDER BY o.n");
    // Assigned only after the query, so if that throws, accounts_ stays empty and the next charge
    // estimates again.
    accounts_.assign(Tables().size(), Account{});
    for (int row = 0; row < PQntuples(r.get()) && static_cast<size_t>(row) < Tables().size();
         ++row) {
        accounts_[static_cast<size_t>(row)].price =
            std::strtod(PQgetvalue(r.get(), row, 0), nullptr) * kWholeRow;
    }
}

}  // namespace qlmdb::internal::pg
