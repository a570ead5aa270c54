// Adding the records of a command that fills a database (generate, load, import): in steps
// of bounded size when nothing half-written can survive a failure, else in one transaction
// (on a server always one, its records streamed: see Writer::BeginBulk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qlmdb/writer.h"

namespace dbtool {

class RecordAdder {
  public:
    // In steps of kRecordsPerStep records, each its own transaction, when `inSteps` (the
    // command made the database and removes it whole when it fails): the writer's memory
    // then stays flat in the practice's size. Else all in one transaction: all or none.
    // Before each transaction the database map is made room for its records (about
    // `expectedRecords` in one transaction), since a transaction that fills the map is lost.
    RecordAdder(qlmdb::Writer& writer, bool inSteps, std::uint64_t expectedRecords);

    // Throws what qlmdb::Transaction::Add throws; the caller must not Commit after that.
    void Add(std::int16_t tableNo, qlmdb::RecordBytes record);
    // Commits what was added since the last step. Throws qlmdb::Error (Storage).
    void Commit();

  private:
    static constexpr std::size_t kRecordsPerStep = 50'000;

    // Room for the next transaction's records, then its start.
    void Begin(std::uint64_t records);

    qlmdb::Writer& writer_;
    bool inSteps_;
    std::optional<qlmdb::Transaction> transaction_;
    std::size_t inStep_ = 0;
};

}  // namespace dbtool
