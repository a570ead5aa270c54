// Report jobs over pipes: the run hands each worker a few chunks of consecutive days (days
// next to each other share pages of the date key) and writes the answers in day order.
// Nothing is handed out more than a few chunks per worker ahead of the file, so the answers
// held here stay bounded, whatever the range.
#include "report/report_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_layer.h"
#include "db/sessions.h"
#include "report/day_reader.h"
#include "report/progress.h"
#include "report/report_tables.h"
#include "report/row_wire.h"
#include "report/unfinished_report.h"

namespace {

// Chunks a worker holds at once: one it reads and the next, so that it never waits.
constexpr size_t kChunksPerWorker = 2;
// Chunks per worker that the range is cut into, at least, for an even share; and the most
// days a chunk has.
constexpr int64_t kChunksPerWorkerInRange = 16;
constexpr int64_t kMostChunkDays = 16;
constexpr int kAnswerPipeBytes = 1 << 20;

struct ChunkRequest {
    DateNum firstDay;
    int32_t days;
    int32_t formatted;  // the rows to be handed over as FormatRow makes them
};

// A day's answer, followed on the pipe by its rows.
struct AnswerHeader {
    DateNum day;
    int32_t end;  // DayEnd
    int16_t status;
    int32_t recordsRead;
    int32_t recordsWritten;
    int32_t unreadRecords;
    int32_t rowsWithMissingRecords;
    uint32_t rowBytes;
};

// Moves size bytes at next through call (a read or a write), as much as the pipe takes at a
// time. False at the end of the pipe or on an error.
template <typename Byte, typename Call>
bool MoveWhole(Byte* next, size_t size, Call call) {
    while (size > 0) {
        const ssize_t n = call(next, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        next += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    return MoveWhole(static_cast<const char*>(data), size,
                     [fd](const char* bytes, size_t n) { return ::write(fd, bytes, n); });
}

bool ReadAll(int fd, void* data, size_t size) {
    return MoveWhole(static_cast<char*>(data), size,
                     [fd](char* bytes, size_t n) { return ::read(fd, bytes, n); });
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A worker's rows of the day it reads, as they go to the run: formatted when the run's
// output takes them so (the formatting then runs in the workers), else as rows on the wire.
class DayRows final : public RowSink {
  public:
    void WriteRow(const ReportRow& row) override {
        if (formatted_) {
            FormatRow(row.texts, row_);
            rows_.append(row_.view());
        } else {
            AppendRow(rows_, row);
        }
    }
    bool Failed() const override { return false; }
    const std::string& rows() const { return rows_; }
    void Clear() { rows_.clear(); }
    void SetFormatted(bool formatted) { formatted_ = formatted; }

  private:
    std::string rows_;
    bool formatted_ = false;
    RowBuffer row_;
};

// A worker: its own session and tables, made ready when the first chunk comes, then each
// day of each chunk read and answered. A day the engine stopped ends its chunk. The end of
// the requests ends the worker; so does a run that no longer reads its answers.
[[noreturn]] void RunWorker(int requests, int answers, const ReportOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    SetProgressSink(nullptr);
    ChunkRequest request{};
    if (!ReadAll(requests, &request, sizeof request)) {
        _exit(0);
    }
    const bool ready = InitDatabase() == 1 && OpenReportTables();
    const int16_t setupStatus = dbLayer.status.lastError != 0 ? dbLayer.status.lastError
                                                              : int16_t{XRB_NO_SESSION};
    DayRows rows;
    DayReader reader(nullptr, options, rows);
    do {
        rows.SetFormatted(request.formatted != 0);
        DateNum day = request.firstDay;
        for (int32_t i = 0; i < request.days; ++i) {
            g_progressState.recordsRead = 0;
            g_progressState.recordsWritten = 0;
            const int32_t unreadBefore = reader.unreadRecords();
            const int32_t missingBefore = reader.rowsWithMissingRecords();
            rows.Clear();
            int16_t status = setupStatus;
            const DayEnd end = ready ? reader.ReadDay(day, status) : DayEnd::EngineError;
            const AnswerHeader header{day,
                                      static_cast<int32_t>(end),
                                      end == DayEnd::Read ? int16_t{0} : status,
                                      g_progressState.recordsRead,
                                      g_progressState.recordsWritten,
                                      reader.unreadRecords() - unreadBefore,
                                      reader.rowsWithMissingRecords() - missingBefore,
                                      static_cast<uint32_t>(rows.rows().size())};
            if (!WriteAll(answers, &header, sizeof header) ||
                !WriteAll(answers, rows.rows().data(), rows.rows().size())) {
                _exit(0);
            }
            if (end != DayEnd::Read || !NextWalkDay(day, options.toDate)) {
                break;
            }
        }
    } while (ReadAll(requests, &request, sizeof request));
    CloseReportTables();
    DbEndSession();
    _exit(0);
}

// SIGPIPE ignored while it lives, as it was after.
class IgnoredBrokenPipes {
  public:
    IgnoredBrokenPipes() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoredBrokenPipes() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredBrokenPipes(const IgnoredBrokenPipes&) = delete;
    IgnoredBrokenPipes& operator=(const IgnoredBrokenPipes&) = delete;

  private:
    struct sigaction previous_ {};
};

}  // namespace

struct ReportJobs::DayAnswer {
    AnswerHeader header;
    std::string rows;
};

ReportJobs::ReportJobs(const ReportOptions& options) : options_(options) {}

std::unique_ptr<ReportJobs> ReportJobs::Start(int count, const ReportOptions& options) {
    const int64_t days = static_cast<int64_t>(options.toDate) - options.fromDate + 1;
    const int64_t workers = std::min<int64_t>(count, days);
    if (workers < 2) {
        return nullptr;
    }
    std::unique_ptr<ReportJobs> jobs(new ReportJobs(options));
    jobs->chunkDays_ = static_cast<int32_t>(
        std::clamp<int64_t>(days / (workers * kChunksPerWorkerInRange), 1, kMostChunkDays));
    jobs->windowDays_ = int64_t{jobs->chunkDays_} * workers * (kChunksPerWorker + 1);
    jobs->nextDay_ = options.fromDate;
    // What this process has buffered must not reach the terminal once more from a worker.
    std::fflush(nullptr);
    for (int64_t i = 0; i < workers; ++i) {
        if (!jobs->Fork()) {
            std::fprintf(stderr, "Cannot start the report's jobs: %s\n", std::strerror(errno));
            return nullptr;
        }
    }
    return jobs;
}

bool ReportJobs::Fork() {
    int requests[2];
    int answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return false;
    }
    // Room for a few days' answers, so that a worker goes on reading while the run writes
    // the days before them; a pipe keeps its default size where the system allows no more.
    ::fcntl(answers[1], F_SETPIPE_SZ, kAnswerPipeBytes);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The other workers' pipes stay theirs: a copy held here would keep them from seeing
        // the end of their requests.
        for (Worker& other : workers_) {
            CloseFd(other.requests);
            CloseFd(other.answers);
        }
        ::close(requests[1]);
        ::close(answers[0]);
        RunWorker(requests[0], answers[1], options_);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    if (pid < 0) {
        const int error = errno;
        ::close(requests[1]);
        ::close(answers[0]);
        errno = error;
        return false;
    }
    Worker& worker = workers_.emplace_back();
    worker.pid = pid;
    worker.requests = requests[1];
    worker.answers = answers[0];
    return true;
}

ReportJobs::~ReportJobs() {
    EndWorkers(true);
}

void ReportJobs::EndWorkers(bool stopAtOnce) {
    for (Worker& worker : workers_) {
        CloseFd(worker.requests);
        if (stopAtOnce && worker.pid > 0 && !worker.chunks.empty()) {
            ::kill(worker.pid, SIGTERM);
        }
        CloseFd(worker.answers);
    }
    for (Worker& worker : workers_) {
        if (worker.pid > 0) {
            while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            worker.pid = -1;
        }
    }
}

bool ReportJobs::TakeChunk(Chunk& chunk) {
    if (!rangeLeft_ || nextIndex_ >= written_ + windowDays_) {
        return false;
    }
    chunk = {nextIndex_, nextDay_, 1, 0};
    DateNum day = nextDay_;
    while (chunk.days < chunkDays_ && NextWalkDay(day, options_.toDate)) {
        ++chunk.days;
    }
    rangeLeft_ = NextWalkDay(day, options_.toDate);
    nextDay_ = day;
    nextIndex_ += chunk.days;
    return true;
}

void ReportJobs::HandOut(Worker& worker) {
    Chunk chunk{};
    while (worker.chunks.size() < kChunksPerWorker && TakeChunk(chunk)) {
        const ChunkRequest request{chunk.firstDay, chunk.days, formatted_ != nullptr ? 1 : 0};
        // A worker that has ended shows at its answers; the request is lost with it.
        WriteAll(worker.requests, &request, sizeof request);
        worker.chunks.push_back(chunk);
    }
}

bool ReportJobs::Receive(Worker& worker) {
    char buffer[1 << 16];
    ssize_t n;
    do {
        n = ::read(worker.answers, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return false;
    }
    worker.received.append(buffer, static_cast<size_t>(n));
    size_t used = 0;
    AnswerHeader header{};
    while (worker.received.size() - used >= sizeof header) {
        std::memcpy(&header, worker.received.data() + used, sizeof header);
        if (worker.received.size() - used - sizeof header < header.rowBytes) {
            break;
        }
        Chunk& chunk = worker.chunks.front();
        const auto slot = static_cast<size_t>(chunk.firstIndex + chunk.answered - written_);
        if (answered_.size() <= slot) {
            answered_.resize(slot + 1);
        }
        answered_[slot] = std::make_unique<DayAnswer>(
            DayAnswer{header, worker.received.substr(used + sizeof header, header.rowBytes)});
        used += sizeof header + header.rowBytes;
        if (++chunk.answered == chunk.days || header.end != static_cast<int32_t>(DayEnd::Read)) {
            worker.chunks.pop_front();
        }
    }
    worker.received.erase(0, used);
    return true;
}

WalkResult ReportJobs::EndAsWorkerEnded(Worker& worker, const WalkResult& soFar) {
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    EndWorkers(true);
    if (WIFSIGNALED(status)) {
        EndBySignal(WTERMSIG(status));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        std::_Exit(WEXITSTATUS(status));
    }
    return {WalkEnd::EngineError, XRB_STORAGE, soFar.unreadRecords, soFar.rowsWithMissingRecords};
}

WalkResult ReportJobs::Walk(HWND window, RowSink& rows) {
    // A request to a worker that has ended must fail, not end this process: the worker's
    // own end says what happened.
    const IgnoredBrokenPipes ignored;
    formatted_ = rows.AsFormattedRowSink();
    g_progressState.daysRead = 0;
    g_progressState.recordsRead = 0;
    g_progressState.recordsWritten = 0;
    rangeLeft_ = options_.fromDate <= options_.toDate;
    // The walk as far as the file has it.
    WalkResult walk{WalkEnd::Completed, 0, 0, 0};
    const auto end = [&](WalkEnd how, int16_t status) {
        walk.end = how;
        walk.status = status;
        return walk;
    };
    std::vector<pollfd> waiting;
    for (;;) {
        while (!answered_.empty() && answered_.front() != nullptr) {
            const std::unique_ptr<DayAnswer> answer = std::move(answered_.front());
            answered_.pop_front();
            ++written_;
            const AnswerHeader& day = answer->header;
            ++g_progressState.daysRead;
            g_progressState.currentDay = day.day;
            g_progressState.recordsRead += day.recordsRead;
            walk.unreadRecords += day.unreadRecords;
            walk.rowsWithMissingRecords += day.rowsWithMissingRecords;
            if (formatted_ != nullptr) {
                formatted_->WriteFormattedRows(answer->rows);
            } else {
                std::string_view wire = answer->rows;
                for (ReportRow row; !rows.Failed() && TakeRow(wire, row);) {
                    rows.WriteRow(row);
                }
            }
            if (rows.Failed()) {
                EndWorkers(true);
                return end(WalkEnd::WriteFailed, 0);
            }
            g_progressState.recordsWritten += day.recordsWritten;
            ForcedRepaint(window, true);
            if (day.end != static_cast<int32_t>(DayEnd::Read)) {
                EndWorkers(true);
                return end(WalkEnd::EngineError, day.status);
            }
        }
        waiting.clear();
        for (Worker& worker : workers_) {
            HandOut(worker);
            if (!worker.chunks.empty()) {
                waiting.push_back({worker.answers, POLLIN, 0});
            }
        }
        if (waiting.empty()) {
            EndWorkers(false);
            return end(WalkEnd::Completed, 0);
        }
        if (::poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR) {
            EndWorkers(true);
            return end(WalkEnd::EngineError, XRB_STORAGE);
        }
        for (const pollfd& ready : waiting) {
            if (ready.revents == 0) {
                continue;
            }
            const auto worker = std::find_if(workers_.begin(), workers_.end(), [&](const Worker& w) {
                return w.answers == ready.fd;
            });
            if (!Receive(*worker)) {
                return EndAsWorkerEnded(*worker, walk);
            }
        }
    }
}
