// Binary COPY's stream: an 11-byte signature, a flags word and an extension length, then per
// row a 16-bit count of values and each value's 32-bit length and bytes, and -1 at the end.
// The stream is parsed as bytes, so that a row split over two messages reads the same.
#include "pg_copy_out.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "qlmdb/error.h"

namespace qlmdb::internal::pg {
namespace {

constexpr char kSignature[] = "PGCOPY\n\377\r\n";
constexpr size_t kHeader = 11 + 4 + 4;

int32_t BigEndian(const char* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) {
        v = v << 8 | static_cast<uint8_t>(p[i]);
    }
    return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

[[noreturn]] void Malformed() {
    throw Error(ErrorKind::Storage, "the database server sent a COPY stream that cannot be read");
}

// Parses the rows of `stream` from `at`; returns where the first incomplete one begins.
// Sets `ended` at the trailer; `row` returning false sets `stopped`.
size_t Parse(const std::string& stream, size_t at, bool& ended, bool& stopped,
             std::vector<CopiedValue>& values,
             const std::function<bool(std::span<const CopiedValue>)>& row) {
    while (!ended && !stopped && stream.size() - at >= 2) {
        const int32_t count = BigEndian(stream.data() + at, 2);
        if (count == -1) {
            ended = true;
            return at + 2;
        }
        if (count < 0) {
            Malformed();
        }
        size_t p = at + 2;
        values.clear();
        for (int32_t i = 0; i < count; ++i) {
            if (stream.size() - p < 4) {
                return at;
            }
            const int32_t length = BigEndian(stream.data() + p, 4);
            p += 4;
            if (length < -1) {
                Malformed();
            }
            if (length > 0 && stream.size() - p < static_cast<size_t>(length)) {
                return at;
            }
            values.push_back(CopiedValue{stream.data() + p, length});
            p += length > 0 ? static_cast<size_t>(length) : 0;
        }
        stopped = !row(values);
        at = p;
    }
    return at;
}

}  // namespace

void ForEachCopiedRow(Connection& connection, const std::string& source,
                      const std::function<bool(std::span<const CopiedValue>)>& row) {
    PGconn* conn = connection.get();
    {
        // The COPY's start; its rows stream, and its end waits once more.
        Result start = connection.Statement("COPY " + source + " TO STDOUT (FORMAT binary)");
        if (PQresultStatus(start.get()) != PGRES_COPY_OUT) {
            Check(start.get(), "cannot read from the database server");
            Malformed();
        }
    }
    std::string stream;
    size_t at = 0;
    bool header = false;
    bool ended = false;
    bool stopped = false;
    std::vector<CopiedValue> values;
    char* chunk = nullptr;
    int n = 0;
    while ((n = connection.GetCopyData(&chunk)) > 0) {
        if (!stopped) {
            stream.erase(0, at);  // what was parsed goes; an incomplete row stays
            at = 0;
            stream.append(chunk, static_cast<size_t>(n));
        }
        PQfreemem(chunk);
        if (stopped) {
            continue;  // the rest of the stream until the server takes the cancel
        }
        if (!header) {
            if (stream.size() < kHeader) {
                continue;
            }
            if (std::memcmp(stream.data(), kSignature, 11) != 0) {
                Malformed();
            }
            header = true;
            at = kHeader + static_cast<size_t>(BigEndian(stream.data() + 15, 4));
        }
        at = Parse(stream, at, ended, stopped, values, row);
        if (stopped) {
            // Asks the server to end the statement; the rows it sent meanwhile are read and
            // dropped, and the failure it then answers is the one asked for.
            if (PGcancel* cancel = PQgetCancel(conn)) {
                char error[256];
                PQcancel(cancel, error, sizeof error);
                PQfreeCancel(cancel);
            }
        }
    }
    CountRoundTrip();
    Result end = connection.Await();
    while (connection.Await()) {
    }
    if (stopped) {
        return;
    }
    if (n == -2) {
        throw Error(ErrorKind::Storage,
                    std::string("cannot read from the database server: ") + PQerrorMessage(conn));
    }
    Check(end.get(), "cannot read from the database server");
    if (!ended) {
        Malformed();
    }
}

}  // namespace qlmdb::internal::pg
