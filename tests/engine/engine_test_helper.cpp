// The other module of the engine's tests, as a process of its own:
//   hold DIR                 hold the database exclusively until killed
//   lock DIR KEYNO ID        lock the record whose 4-byte integer key KEYNO is ID, until killed
//   write DIR FIRST COUNT DAY  add COUNT log entries of entry date DAY from entry id FIRST
//   fill DIR FIRST COUNT     add COUNT patients from id FIRST in one transaction
//   faults DIR               four FindRec of patient 1, their statuses on one line
// The first line of output says "ready", "done", the statuses, or "error: ..." (exit 3).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_test_support.h"
#include "qlmdb/holds.h"
#include "qlmdb32.h"

namespace {

int Ready() {
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

int Faults(const char* dir) {
    if (XRB_InitDataBase(dir) != XRB_INIT_READY) {
        std::printf("error: not ready\n");
        return 3;
    }
    const XRB_SESSION s = XRB_StartSession(1);
    const XRB_FILE f = XRB_OpenFile(s, 19);
    int32_t id = 1;
    char record[558];
    std::string line;
    for (int i = 0; i < 4; ++i) {
        XRB_FindRec(f, 20, &id, record);
        line += std::to_string(XRB_GetLastErrorNum(s)) + (i < 3 ? " " : "");
    }
    std::printf("%s\n", line.c_str());
    XRB_EndSession(s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 2 ? argv[1] : "";
        if (command == "hold" && argc == 3) {
            qlmdb::DatabaseHold hold(argv[2]);
            return Ready();
        }
        if (command == "lock" && argc == 5) {
            const int32_t id = std::atoi(argv[4]);
            qlmdb::RecordLock lock(argv[2], static_cast<int16_t>(std::atoi(argv[3])),
                                   qlmdb::RecordBytes(reinterpret_cast<const std::byte*>(&id), 4));
            return Ready();
        }
        if (command == "write" && argc == 6) {
            qlmdb::Writer writer(argv[2]);
            const int first = std::atoi(argv[3]);
            const int count = std::atoi(argv[4]);
            const int day = std::atoi(argv[5]);
            for (int i = 0; i < count; ++i) {
                writer.Add(52, daybrook::testing::engine::LogEntry(first + i, day, day).Bytes());
            }
            std::printf("done\n");
            return 0;
        }
        if (command == "fill" && argc == 5) {
            const int first = std::atoi(argv[3]);
            const int count = std::atoi(argv[4]);
            qlmdb::Writer(argv[2]).Write([&](qlmdb::Transaction& t) {
                for (int i = 0; i < count; ++i) {
                    t.Add(19, daybrook::testing::engine::FilledPatient(first + i, "Grown").Bytes());
                }
            });
            std::printf("done\n");
            return 0;
        }
        if (command == "faults" && argc == 3) {
            return Faults(argv[2]);
        }
        std::printf("error: usage\n");
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
    }
    return 3;
}
