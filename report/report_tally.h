// The rows and amounts of a report per provider and per day, counted as the rows are
// written, so that the totals need no second pass over the report.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "qlm32.h"

struct Tally {
    int64_t rows = 0;
    int64_t amountCents = 0;
};

class ReportTally {
  public:
    // Counts one row of provider (as its cell shows it) on day (the date the range selects).
    void Add(const std::string& provider, DateNum day, int32_t amountCents);

    // Every provider with rows, in the order of their texts.
    const std::map<std::string, Tally>& ByProvider() const { return byProvider_; }
    // The rows of day; zero for a day without any.
    Tally OfDay(DateNum day) const;
    const Tally& All() const { return all_; }

  private:
    std::map<std::string, Tally> byProvider_;
    std::map<DateNum, Tally> byDay_;
    Tally all_;
};
