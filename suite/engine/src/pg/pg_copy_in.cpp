// COPY FROM STDIN: one round trip to start and one to end; the data between is sent as
// libpq buffers it.
#include "pg_copy_in.h"

#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {

CopyIn::CopyIn(Connection& connection, const Table& table)
    : connection_(connection), table_(table) {
    Result start = connection_.Statement("COPY " + TableName(table) + " (" + WriteColumns(table) +
                                         ") FROM STDIN (FORMAT binary)");
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        open_ = false;
        Check(start.get(), "cannot load " + std::string(table.name));
        throw Error(ErrorKind::Storage, "cannot load " + std::string(table.name));
    }
    // The signature, no flags, no header extension.
    static constexpr char kHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
    Put(std::string_view(kHeader, sizeof kHeader - 1));
}

CopyIn::~CopyIn() {
    if (open_) {
        try {
            Finish("the load was cut short");
        } catch (const Error&) {
            // A server that is gone or silent ends the COPY with the connection.
        }
    }
}

void CopyIn::Put(std::string_view rows) {
    connection_.PutCopyData(rows);
}

Result CopyIn::End() {
    Put(std::string_view("\xFF\xFF", 2));  // the trailer: a row of -1 values
    return Finish(nullptr);
}

Result CopyIn::Finish(const char* failure) {
    open_ = false;
    connection_.PutCopyEnd(failure);
    CountRoundTrip();
    Result end = connection_.Await();
    while (connection_.Await()) {
    }
    return end;
}

}  // namespace qlmdb::internal::pg
