// Internal to the report jobs: a row as bytes, so that a job can hand it to the run, which
// writes it through its own output as if its own walk had read it.
#pragma once

#include <string>
#include <string_view>

#include "report/report_output.h"

// Appends row, its texts and its values, to wire.
void AppendRow(std::string& wire, const ReportRow& row);

// Reads the row at the front of wire into row, whose texts are then views into wire's bytes,
// and moves wire past it. Returns false, leaving both alone, when wire does not begin with a
// whole row.
bool TakeRow(std::string_view& wire, ReportRow& row);
