// Report jobs: worker processes that read a report's days, each in an engine session of its
// own, and hand their rows back to the run, which writes them in day order, so that the file
// is the one a single walk writes. They are forked before this process makes the engine
// ready (a forked process cannot use an engine its parent opened), and they wait, doing
// nothing, until the run hands them days.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qlm32.h"
#include "report/report_options.h"
#include "report/report_output.h"
#include "report/report_walk.h"

class ReportJobs {
  public:
    // Forks up to count workers for the walk of options, no more than the range has days.
    // Call before InitDatabase. Returns nullptr when fewer than two would do (the walk then
    // runs in this process) or when a fork failed (those made are ended; said on stderr).
    static std::unique_ptr<ReportJobs> Start(int count, const ReportOptions& options);
    ReportJobs(const ReportJobs&) = delete;
    ReportJobs& operator=(const ReportJobs&) = delete;
    // Ends the workers that still run and waits for them.
    ~ReportJobs();

    int count() const { return static_cast<int>(workers_.size()); }

    // Walks the days of the options given to Start over the workers and writes their rows to
    // rows in day order, as the workers' walks made them (formatted by the workers when rows
    // takes formatted rows), keeping g_progressState at every day as a walk in this process
    // does and repainting window after each. Ends as that walk would: on the first day (in day
    // order) that an engine error stopped, with the rows before it, or at a failed write.
    // A worker that ended without answering (a damaged database ends it with status 4; a
    // signal) ends this process the same way, once the others have ended. Once only.
    WalkResult Walk(HWND window, RowSink& rows);

  private:
    struct Chunk {
        int64_t firstIndex;  // of its first day in the walk
        DateNum firstDay;
        int32_t days;
        int32_t answered;  // days answered so far
    };
    struct Worker {
        pid_t pid = -1;
        int requests = -1;  // chunks to read, written here
        int answers = -1;   // their days' answers, read here
        std::string received;
        std::deque<Chunk> chunks;  // handed over and not answered in full
    };
    struct DayAnswer;

    explicit ReportJobs(const ReportOptions& options);
    bool Fork();
    // The next days of the range to hand out; false when all are handed out.
    bool TakeChunk(Chunk& chunk);
    void HandOut(Worker& worker);
    // Reads what worker has sent into answered_; false when it ended without answering.
    bool Receive(Worker& worker);
    // For a worker that ended without answering: ends this process as it ended, or (it
    // cannot have ended so unless killed) returns the walk's stop.
    WalkResult EndAsWorkerEnded(Worker& worker, const WalkResult& soFar);
    // Closes the workers' pipes (a worker in its walk is stopped at once) and waits for them.
    void EndWorkers(bool stopAtOnce);

    ReportOptions options_;
    std::vector<Worker> workers_;
    int32_t chunkDays_ = 1;
    bool rangeLeft_ = true;    // days not yet handed out
    int64_t nextIndex_ = 0;    // the first of them in the walk
    DateNum nextDay_ = 0;      // and its day
    int64_t windowDays_ = 0;   // days handed out ahead of the file, at most
    FormattedRowSink* formatted_ = nullptr;  // the walk's rows, when they take formatted rows
    std::deque<std::unique_ptr<DayAnswer>> answered_;  // at day index - written_, as received
    int64_t written_ = 0;                              // days written to the file
};
