// Test helper: another module of the suite, in a process of its own. Holds the database
// exclusively ("hold DIR") or locks one record ("lock DIR KEYNO ID", a 32-bit id key), prints
// "ready" and keeps it until stdin ends or the process is killed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "qlmdb/holds.h"

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 2 ? argv[1] : "";
        std::optional<qlmdb::DatabaseHold> hold;
        std::optional<qlmdb::RecordLock> lock;
        if (mode == "hold" && argc == 3) {
            hold.emplace(argv[2]);
        } else if (mode == "lock" && argc == 5) {
            const auto keyNo = static_cast<int16_t>(std::atoi(argv[3]));
            const auto id = static_cast<int32_t>(std::atol(argv[4]));
            std::byte key[sizeof id];
            std::memcpy(key, &id, sizeof id);
            lock.emplace(argv[2], keyNo, qlmdb::RecordBytes(key, sizeof key));
        } else {
            std::cerr << "usage: module_holder hold DIR | lock DIR KEYNO ID\n";
            return 2;
        }
        std::cout << "ready" << std::endl;
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "module_holder: " << error.what() << '\n';
        return 1;
    }
}
