// For the workstation tests: another workstation that writes the log while a report runs.
// workstation_writer URI FIRST COUNT DAY adds log entries FIRST.. of day number DAY (provider
// WRT) and replaces each with a new amount, one commit each, COUNT times at most; it says
// "started" after its first commit and ends after the last (or when killed).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "qlmdb/dictionary.h"
#include "qlmdb/writer.h"

namespace {

void Put(const qlmdb::Table& table, std::vector<std::byte>& record, const char* field,
         int64_t value) {
    const qlmdb::Field* f = qlmdb::FindField(table, field);
    for (size_t i = 0; i < f->size; ++i) {
        record[f->offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: workstation_writer URI FIRST COUNT DAY\n");
        return 2;
    }
    try {
        const qlmdb::Table& log = *qlmdb::TableByName("ProcLog");
        qlmdb::Writer writer(argv[1]);
        const int first = std::atoi(argv[2]);
        const int count = std::atoi(argv[3]);
        const int day = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            std::vector<std::byte> record(log.recordLength);
            Put(log, record, "entryId", first + i);
            Put(log, record, "patientId", 2);
            Put(log, record, "guarantorId", 1);
            Put(log, record, "recordType", 'f');
            Put(log, record, "procDate", day);
            Put(log, record, "entryDate", day);
            Put(log, record, "linkId", 10);
            Put(log, record, "amount", 1000);
            const qlmdb::Field* provider = qlmdb::FindField(log, "providerId");
            std::memcpy(record.data() + provider->offset, "WRT", 3);
            writer.Add(log.number, {record.data(), record.size()});
            Put(log, record, "amount", 2000 + i);
            writer.Replace(log.number, {record.data(), record.size()});
            if (i == 0) {
                std::printf("started\n");
                std::fflush(stdout);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
