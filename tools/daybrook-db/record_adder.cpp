// The record adder: a write transaction, committed and begun again every kRecordsPerStep
// records when adding in steps.
#include "record_adder.h"

#include "qlmdb/dictionary.h"

namespace dbtool {

RecordAdder::RecordAdder(qlmdb::Writer& writer, bool inSteps, std::uint64_t expectedRecords)
    : writer_(writer), inSteps_(inSteps) {
    Begin(inSteps ? kRecordsPerStep : expectedRecords);
}

void RecordAdder::Begin(std::uint64_t records) {
    // The log's records are the largest: room for that many of them is room for any.
    writer_.Reserve(qlmdb::TableByName("ProcLog")->number, records);
    transaction_.emplace(writer_.BeginBulk());
}

void RecordAdder::Add(std::int16_t tableNo, qlmdb::RecordBytes record) {
    if (inSteps_ && inStep_ == kRecordsPerStep) {
        transaction_->Commit();
        transaction_.reset();  // one transaction at a time: the old one ends first
        Begin(kRecordsPerStep);
        inStep_ = 0;
    }
    transaction_->Add(tableNo, record);
    ++inStep_;
}

void RecordAdder::Commit() {
    transaction_->Commit();
}

}  // namespace dbtool
