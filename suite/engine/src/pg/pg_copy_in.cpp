// COPY FROM STDIN: one round trip to start and one to end; the data between is sent as
// libpq buffers it.
#include "pg_copy_in.h"

#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {

CopyIn::CopyIn(Connection& connection, const Table& table)
    : conn_(connection.get()), table_(table) {
    CountRoundTrip();
    Result start(PQexec(
        conn_, ("COPY " + TableName(table) + " (" + WriteColumns(table) + ") FROM STDIN").c_str()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        open_ = false;
        Check(start.get(), "cannot load " + std::string(table.name));
        throw Error(ErrorKind::Storage, "cannot load " + std::string(table.name));
    }
}

CopyIn::~CopyIn() {
    if (open_) {
        Finish("the load was cut short");
    }
}

void CopyIn::Put(std::string_view lines) {
    if (PQputCopyData(conn_, lines.data(), static_cast<int>(lines.size())) != 1) {
        throw Error(ErrorKind::Storage, "cannot load " + std::string(table_.name) + ": " +
                                            PQerrorMessage(conn_));
    }
}

Result CopyIn::End() {
    return Finish(nullptr);
}

Result CopyIn::Finish(const char* failure) {
    open_ = false;
    PQputCopyEnd(conn_, failure);
    CountRoundTrip();
    Result end(PQgetResult(conn_));
    while (Result more{PQgetResult(conn_)}) {
    }
    return end;
}

}  // namespace qlmdb::internal::pg
