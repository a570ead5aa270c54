// When a session reads a table whole instead of asking the server for the records it needs:
// renting or buying. Every statement that asks for a table's records (a find, a set's page,
// the records a page of another table refers to) is charged to the table, in what the
// session waits for it; reading the table whole is priced by its rows, estimated from the
// server's statistics. A table is read whole
// - once its charges reach that price (a table of a few pages at its first use; a walk of
//   any length pays at most about twice what reading it at once would have cost), or
// - as soon as a page refers to it whose walk has so many rows ahead of it (the planner's
//   estimate of the source's rows past the page's last key, counted down as pages arrive)
//   that fetching what they refer to, at the rate of the pages so far, would cost more than
//   reading it: the report over a practice's whole history reads its patients whole at its
//   first pages, the report of its last month (near the log's end) never does.
#ifndef QLMDB_PG_WHOLE_READS_H
#define QLMDB_PG_WHOLE_READS_H

#include <cstddef>
#include <string_view>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class WholeReads {
  public:
    // What the session waits for, in microseconds, measured with the server and the session
    // on a core each (bench/report/server.sh, 500,000 patients): one statement's round trip,
    // each row it fetches by key (`_k = ANY`, mostly the server's index descent and heap
    // page), and each row of a table read whole (its binary COPY, its stored form and its hash
    // slot).
    static constexpr double kRoundTrip = 50;
    static constexpr double kFetchedRow = 7;
    static constexpr double kWholeRow = 0.6;

    // A page of `source` walked by `key` up to `lastKey` (its last index key), of `rows` rows.
    struct Page {
        const Table& source;
        const Key& key;
        std::string_view lastKey;
        size_t rows;
    };

    // Charges `micros` to `table` for a find or a set's page; true once its charges have
    // reached the price of reading it whole (and from then on). The first charge of a
    // session reads the estimates of every table, one round trip. Throws Error(Storage).
    bool Charge(Connection& connection, const Table& table, double micros);

    // Charges `table` for `values` of its records that `page` refers to; true once the
    // charges reached the price, or while the rows ahead of the page would cost more. The
    // first such question of a source asks the planner, one round trip. Throws
    // Error(Storage).
    bool ChargeForPage(Connection& connection, const Table& table, size_t values, const Page& page);

    // A page of `source` arrived with `rows` rows: the rows ahead of its walk are fewer.
    void Paged(const Table& source, size_t rows);

  private:
    void Estimate(Connection& connection);
    double RowsAhead(Connection& connection, const Page& page);

    struct Account {
        double charged = 0;
        double price = 0;   // of reading the table whole
        double values = 0;  // asked for by pages, and the rows of those pages
        double pageRows = 0;
        double rowsAhead = -1;  // as a source: asked once, counted down; -1 before
    };
    std::vector<Account> accounts_;  // by place in Tables(); empty until estimated
};

}  // namespace qlmdb::internal::pg

#endif
