// The exception of the engine's C++ interfaces (writer, holds, fault rules): one class with a
// kind, so that tools can tell a duplicate key from a broken disk and print the message.
#ifndef QLMDB_ERROR_H
#define QLMDB_ERROR_H

#include <stdexcept>
#include <string>

namespace qlmdb {

enum class ErrorKind {
    NotADatabase,  // the folder holds no practice database (or something else)
    WrongVersion,  // a database of another dictionary version
    Exists,        // create: the folder holds a database already
    UnknownTable,  // the dictionary knows no such table or key
    BadRecord,     // a record or key value of the wrong length
    DuplicateKey,  // a unique key's value is taken by another record
    NotFound,      // replace, delete or lock of a record that does not exist
    Busy,          // the record is locked, or the database held, by someone else
    InUse,         // an exclusive hold refused: another module uses the database
    BadRule,       // a fault-injection rule that does not parse
    Storage        // the storage failed (disk, map size, corruption, system call)
};

class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }

  private:
    ErrorKind kind_;
};

}  // namespace qlmdb

#endif
