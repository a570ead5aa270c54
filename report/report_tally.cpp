// Per-provider and per-day counts: a few providers and one entry per day with rows, so the
// maps stay small whatever the number of rows.
#include "report/report_tally.h"

namespace {

void Count(Tally& tally, int32_t amountCents) {
    ++tally.rows;
    tally.amountCents += amountCents;
}

}  // namespace

void ReportTally::Add(const std::string& provider, DateNum day, int32_t amountCents) {
    Count(byProvider_[provider], amountCents);
    Count(byDay_[day], amountCents);
    Count(all_, amountCents);
}

Tally ReportTally::OfDay(DateNum day) const {
    const auto found = byDay_.find(day);
    return found == byDay_.end() ? Tally{} : found->second;
}
