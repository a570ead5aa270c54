// COPY FROM STDIN: one round trip to start and one to end; the data between is sent as
// libpq buffers it.
#include "pg_copy_in.h"

#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {

CopyIn::CopyIn(Connection& connection, const Table& table)
    : connection_(connection), table_(table) {
    Result start = connection_.Statement("COPY " + TableName(table) + " (" + WriteColumns(table) +
                                         ") FROM STDIN");
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        open_ = false;
        Check(start.get(), "cannot load " + std::string(table.name));
        throw Error(ErrorKind::Storage, "cannot load " + std::string(table.name));
    }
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

void CopyIn::Put(std::string_view lines) {
    connection_.PutCopyData(lines);
}

Result CopyIn::End() {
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
