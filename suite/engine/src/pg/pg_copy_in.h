// Records of one table sent to the server through COPY ... FROM STDIN in binary (rows of
// pg_schema.h's AppendCopyRow): the rows stream without waiting, and only the end waits.
// Binary, since the server then parses no numbers and decodes no hex: the COPY of 200,000
// log records took 0.88 s, against 1.96 s in the text form.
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

    // Sends whole rows. Throws Error(Storage) when the connection failed.
    void Put(std::string_view rows);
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
