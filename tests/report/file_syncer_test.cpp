// A file synced as it grows: requests are served on the syncer's thread, and a sync that
// failed there is told at the stop, since a later sync of the same file need not fail again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "report/file_syncer.h"

namespace {

// Waits, within a generous bound, until syncer has made count syncs.
bool SyncsReach(const FileSyncer& syncer, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (syncer.Syncs() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(FileSyncer, ServesEachRequestAndTellsAFailedSyncAtItsStop) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct Case {
        const char* what;
        int fd;
        bool synced;  // what Stop says
    };
    const Case cases[] = {
        {"a file", ::fileno(file), true},
        {"a pipe, which cannot be synced", pipeEnds[1], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSyncer syncer(c.fd);
        ASSERT_EQ(::write(c.fd, "row\r\n", 5), 5);
        syncer.Request();
        ASSERT_TRUE(SyncsReach(syncer, 1));
        syncer.Request();
        ASSERT_TRUE(SyncsReach(syncer, 2));
        EXPECT_EQ(syncer.Stop(), c.synced);
        EXPECT_EQ(syncer.Stop(), c.synced) << "a second stop says the same";
    }
    std::fclose(file);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
