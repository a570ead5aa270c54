// The record adder: a write transaction, committed and begun again every kRecordsPerStep
// records when adding in steps.
#include "record_adder.h"

namespace dbtool {

RecordAdder::RecordAdder(qlmdb::Writer& writer, bool inSteps)
    : writer_(writer), inSteps_(inSteps), transaction_(writer.Begin()) {}

void RecordAdder::Add(std::int16_t tableNo, qlmdb::RecordBytes record) {
    if (inSteps_ && inStep_ == kRecordsPerStep) {
        transaction_->Commit();
        transaction_.reset();  // one transaction at a time: the old one ends first
        transaction_.emplace(writer_.Begin());
        inStep_ = 0;
    }
    transaction_->Add(tableNo, record);
    ++inStep_;
}

void RecordAdder::Commit() {
    transaction_->Commit();
}

}  // namespace dbtool
