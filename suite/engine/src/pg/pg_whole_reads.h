// When a session reads a table whole instead of asking the server for the records it needs:
// the choice of renting or buying. Every statement that asks for a table's records (a find,
// a set's page, the records a page of another table refers to) is charged to the table, in
// what it costs the session to wait for it; once the charges reach what reading the table
// whole would cost (its rows, estimated from the server's statistics), the session reads it
// whole and keeps it. A short report never pays for a whole table of hundreds of thousands
// of patients, a long one pays at most twice what reading it at once would have cost, and a
// table of a few pages is read whole at its first use.
#ifndef QLMDB_PG_WHOLE_READS_H
#define QLMDB_PG_WHOLE_READS_H

#include <cstddef>
#include <vector>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class WholeReads {
  public:
    // What the session waits for, in microseconds, measured with the server and the session
    // on a core each (bench/report/server.sh): one statement's round trip, each row it
    // fetches by key (`_k = ANY`, 1,024 keys in about 3.7 ms), and each row of a table read
    // whole (its binary COPY, its stored form and its hash slot: 500,000 patients in about
    // 0.3 s).
    static constexpr double kRoundTrip = 50;
    static constexpr double kFetchedRow = 3.6;
    static constexpr double kWholeRow = 0.6;

    // Charges `micros` to `table`; true once its charges have reached the cost of reading it
    // whole (and from then on). The first charge of a session reads the estimates of every
    // table, one round trip. Throws Error(Storage).
    bool Charge(Connection& connection, const Table& table, double micros);

  private:
    void Estimate(Connection& connection);

    std::vector<double> charged_;    // by place in Tables()
    std::vector<double> wholeCost_;  // by place in Tables(); empty until estimated
};

}  // namespace qlmdb::internal::pg

#endif
