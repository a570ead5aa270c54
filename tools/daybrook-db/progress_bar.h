// A one-line progress bar on standard error, drawn only when that is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace dbtool {

class ProgressBar {
  public:
    // label: what is counted; total: the count at 100 %.
    ProgressBar(std::string label, std::int64_t total);
    ~ProgressBar();  // ends the line when anything was drawn
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws when the whole percentage has changed.
    void Update(std::int64_t done);

  private:
    std::string label_;
    std::int64_t total_;
    int shown_ = -1;
    bool terminal_;
};

}  // namespace dbtool
