// The generator's procedure log: entries day by day over the practice of practice_model.h,
// mixing procedures of every status and ledger transactions of every pay class.
#pragma once

#include <cstdint>
#include <string>

#include "practice_model.h"
#include "random.h"

namespace dbtool {

struct LogEntry {
    std::int32_t entryId = 0;
    std::int32_t patientId = 0;
    std::int32_t guarantorId = 0;
    char recordType = 'f';
    DateNum procDate = 0;
    DateNum entryDate = 0;
    std::int32_t linkId = 0;
    std::int32_t coverageId = 0;
    std::uint8_t payClass = 0;
    std::uint8_t subType = 0;
    std::string providerId;   // 1..4 characters
    std::int32_t amount = 0;  // hundredths
    std::uint8_t toothCode1 = 0, toothCode2 = 0, toothCode3 = 0;
    std::string surfaceText;
};

// Produces options.logRecords entries over options.days days from options.firstDay, in
// entry order: entry dates never decrease, entryIds count up from 1, and every procedure
// date is on or before its entry date. Weekdays get more entries than weekends.
// The model must outlive the generator.
class LogGenerator {
  public:
    LogGenerator(const PracticeModel& model, const PracticeOptions& options);

    // Fills entry with the next one; false when all have been produced.
    bool Next(LogEntry& entry);
    std::int64_t produced() const { return produced_; }

  private:
    void StartDay();
    void MakeProcedure(LogEntry& entry, const PatientModel& patient);
    void MakeLedger(LogEntry& entry, const PatientModel& patient, std::uint32_t roll);
    const ResourceModel& PickProvider(bool hygiene);

    const PracticeModel& model_;
    PracticeOptions options_;
    Random random_;
    double totalWeight_ = 0;
    double weightSoFar_ = 0;
    std::int32_t day_ = -1;    // index of the current day
    std::int64_t dayEnd_ = 0;  // entries produced when the current day is done
    std::int64_t produced_ = 0;
    std::vector<const ResourceModel*> dentists_, hygienists_, formerProviders_;
};

}  // namespace dbtool
