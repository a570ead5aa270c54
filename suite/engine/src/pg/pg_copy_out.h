// The rows of a query streamed from the server through COPY ... TO STDOUT in binary: one
// statement, rows handed on as they arrive, memory flat in the number of rows.
#ifndef QLMDB_PG_COPY_OUT_H
#define QLMDB_PG_COPY_OUT_H

#include <functional>
#include <span>
#include <string>

#include "pg_connection.h"

namespace qlmdb::internal::pg {

// One value of a copied row: `length` bytes at `data` in the type's binary form; a NULL has
// length -1.
struct CopiedValue {
    const char* data;
    int length;
};

// Copies `source` (a query in parentheses, or a table with its columns) and calls `row` with
// each row's values, valid during the call. `row` returns false to stop: the statement is
// then cancelled and the connection left ready. Throws Error(Storage) when the statement
// fails or a row is not what binary COPY sends.
void ForEachCopiedRow(Connection& connection, const std::string& source,
                      const std::function<bool(std::span<const CopiedValue> values)>& row);

}  // namespace qlmdb::internal::pg

#endif
