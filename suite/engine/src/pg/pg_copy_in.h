// Records of one table sent to the server through COPY ... FROM STDIN, in COPY's text form
// (schema.h's CopyLine): the lines stream without waiting, and only the end waits.
#ifndef QLMDB_PG_COPY_IN_H
#define QLMDB_PG_COPY_IN_H

#include <string_view>

#include "pg_connection.h"
#include "qlmdb/dictionary.h"

namespace qlmdb::internal::pg {

class CopyIn {
  public:
    // Starts the COPY of the table's written columns. Throws Error(Storage).
    CopyIn(Connection& connection, const Table& table);
    // Ends it as cut short when End was not reached.
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // Sends whole lines. Throws Error(Storage) when the connection failed.
    void Put(std::string_view lines);
    // Ends the COPY; the server's answer, a failure (a duplicate key value, say) included.
    Result End();

  private:
    Result Finish(const char* failure);

    Connection& connection_;
    const Table& table_;
    bool open_ = true;
};

}  // namespace qlmdb::internal::pg

#endif
