// A table's rows as the planner would estimate them: its current pages times the rows a page
// held when the table was last analyzed, or a patient's row density when it never was (a
// table that `load` filled and nothing analyzed yet).
#include "pg_whole_reads.h"

#include <cstdlib>
#include <string>

#include "pg_schema.h"

namespace qlmdb::internal::pg {
namespace {

constexpr int kUnanalyzedRowsPerPage = 40;

}  // namespace

bool WholeReads::Charge(Connection& connection, const Table& table, double micros) {
    if (wholeCost_.empty()) {
        Estimate(connection);
    }
    const auto t = static_cast<size_t>(&table - Tables().data());
    charged_[t] += micros;
    return charged_[t] >= wholeCost_[t];
}

void WholeReads::Estimate(Connection& connection) {
    std::string tables;
    for (const Table& table : Tables()) {
        tables += (tables.empty() ? "'" : ", '") + TableName(table) + "'::regclass";
    }
    const Result r = connection.Query(
        "SELECT (CASE WHEN c.relpages > 0 AND c.reltuples >= 0 THEN c.reltuples / c.relpages "
        "ELSE " + std::to_string(kUnanalyzedRowsPerPage) +
        " END * pg_relation_size(c.oid) / current_setting('block_size')::integer)::float8 "
        "FROM unnest(ARRAY[" + tables + "]) WITH ORDINALITY AS o(r, n) "
        "JOIN pg_class c ON c.oid = o.r ORDER BY o.n");
    charged_.assign(Tables().size(), 0);
    wholeCost_.assign(Tables().size(), 0);
    for (int row = 0; row < PQntuples(r.get()) && static_cast<size_t>(row) < Tables().size();
         ++row) {
        wholeCost_[static_cast<size_t>(row)] =
            std::strtod(PQgetvalue(r.get(), row, 0), nullptr) * kWholeRow;
    }
}

}  // namespace qlmdb::internal::pg
