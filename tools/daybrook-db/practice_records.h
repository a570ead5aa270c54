// Turns the generated practice (practice_model.h, practice_log.h) into the records of the
// practice tables, field by field from the dictionary, and adds them through a RecordAdder.
#pragma once

#include <cstdint>
#include <functional>

#include "practice_log.h"
#include "practice_model.h"
#include "record_adder.h"

namespace dbtool {

// Adds every record of the model and every entry the log produces through adder.
// progress, when set, is called now and then with the log entries written so far.
// Throws qlmdb::Error from the engine (e.g. DuplicateKey when the tables were not empty)
// and std::logic_error when the dictionary lacks a field the generator fills.
void AddPractice(RecordAdder& adder, const PracticeModel& model, LogGenerator& log,
                 const std::function<void(std::int64_t)>& progress);

}  // namespace dbtool
