// The writer interface over the seam: the checks of what the callers pass, then the backend's
// transaction (backend.h).
#include "qlmdb/writer.h"

#include <string>

#include "backend.h"
#include "server_uri/server_uri.h"

namespace qlmdb {
namespace {

// Checks table numbers, key numbers and byte lengths, throwing Error on a mismatch, before it
// hands the work to the storage backend. A Writer holds the backend writer opened for its folder;
// Begin and BeginBulk each wrap one backend transaction in a Transaction, whose changes the caller
// must finish with Commit. The single-record calls and BulkLoad go through Write, which puts
// begin, body and commit inside the backend's Run. ForEach and Count read straight from the
// backend, with no Transaction.
const Table& TableOrThrow(int16_t tableNo) {
    const Table* table = TableByNumber(tableNo);
    if (table == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no table " + std::to_string(tableNo));
    }
    return *table;
}

// The length must match exactly, because the backend gets only a pointer and takes the size from
// the table. The pointer is into the caller's bytes; nothing is copied here.
const uint8_t* RecordOrThrow(const Table& table, RecordBytes record) {
    if (record.size() != table.recordLength) {
        throw Error(ErrorKind::BadRecord, std::string(table.name) + " records have " +
                                              std::to_string(table.recordLength) + " bytes, not " +
                                              std::to_string(record.size()));
    }
    return reinterpret_cast<const uint8_t*>(record.data());
}

}  // namespace

struct Transaction::State {
    std::unique_ptr<internal::BackendTransaction> backend;
};

Transaction::Transaction(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The move and the destructor are defaulted here, where State is complete, as unique_ptr needs
// that to delete it. A moved-from Transaction has a null state_ and must not be used again.
Transaction::Transaction(Transaction&&) noexcept = default;
Transaction::~Transaction() = default;

void Transaction::Add(int16_t tableNo, RecordBytes bytes) {
    const Table& table = TableOrThrow(tableNo);
    state_->backend->Add(table, RecordOrThrow(table, bytes));
}

void Transaction::Replace(int16_t tableNo, RecordBytes bytes) {
    const Table& table = TableOrThrow(tableNo);
    state_->backend->Replace(table, RecordOrThrow(table, bytes));
}

void Transaction::Delete(int16_t keyNo, RecordBytes keyValue) {
    const Key* key = KeyByNumber(keyNo);
    // Only a unique key can name the one record to delete; a known key that is not unique gets the
    // same error as an unknown number.
    if (key == nullptr || !key->unique) {
        throw Error(ErrorKind::UnknownTable, "no unique key " + std::to_string(keyNo));
    }
    if (keyValue.size() != key->length) {
        throw Error(ErrorKind::BadRecord, "key " + std::to_string(keyNo) + " values have " +
                                              std::to_string(key->length) + " bytes");
    }
    state_->backend->Delete(*TableForNumber(keyNo), *key,
                            reinterpret_cast<const uint8_t*>(keyValue.data()));
}

void Transaction::Commit() {
    state_->backend->Commit();
}

bool IsServerUri(std::string_view path) {
    return server_uri::IsServerUri(path);
}

void CreateDatabase(const std::filesystem::path& folder) {
    internal::BackendOf(folder.string()).Create(folder);
}

Writer::Writer(const std::filesystem::path& folder, Empty empty)
    : backend_(empty == Empty::ToFill ? internal::BackendOf(folder.string()).OpenWriterToFill(folder)
                                      : internal::BackendOf(folder.string()).OpenWriter(folder)) {}
Writer::~Writer() = default;

Transaction Writer::Begin() {
    auto state = std::make_unique<Transaction::State>();
    state->backend = backend_->Begin();
    return Transaction(std::move(state));
}

Transaction Writer::BeginBulk() {
    auto state = std::make_unique<Transaction::State>();
    state->backend = backend_->BeginBulk();
    return Transaction(std::move(state));
}

void Writer::Write(const std::function<void(Transaction&)>& body) {
    // Begin is inside the closure, so each run of it starts its own transaction. When body throws,
    // Commit is skipped and t is destroyed uncommitted.
    backend_->Run([&] {
        Transaction t = Begin();
        body(t);
        t.Commit();
    });
}

void Writer::Reserve(int16_t tableNo, uint64_t records) {
    backend_->Reserve(TableOrThrow(tableNo), records);
}

void Writer::Add(int16_t tableNo, RecordBytes record) {
    Write([&](Transaction& t) { t.Add(tableNo, record); });
}

void Writer::Replace(int16_t tableNo, RecordBytes record) {
    Write([&](Transaction& t) { t.Replace(tableNo, record); });
}

void Writer::Delete(int16_t keyNo, RecordBytes keyValue) {
    Write([&](Transaction& t) { t.Delete(keyNo, keyValue); });
}

void Writer::BulkLoad(int16_t tableNo, RecordBytes records) {
    const Table& table = TableOrThrow(tableNo);
    // Records lie back to back with nothing between them. With 100-byte records, 250 bytes leave
    // 50 over and are refused, while 300 bytes give a count of 3.
    if (records.size() % table.recordLength != 0) {
        throw Error(ErrorKind::BadRecord,
                    "not a whole number of " + std::string(table.name) + " records");
    }
    const size_t count = records.size() / table.recordLength;
    Write([&](Transaction& t) {
        t.state_->backend->Load(table, reinterpret_cast<const uint8_t*>(records.data()), count);
    });
}

void Writer::ForEach(int16_t keyNo, const std::function<void(RecordBytes)>& visit) const {
    const Table* table = TableForNumber(keyNo);
    // The number may be a table's own, which stands for its primary key, or that of a key.
    const Key* key =
        table != nullptr && table->number == keyNo ? &PrimaryKey(*table) : KeyByNumber(keyNo);
    if (key == nullptr) {
        throw Error(ErrorKind::UnknownTable, "no key " + std::to_string(keyNo));
    }
    backend_->ForEach(*table, *key, visit);
}

uint64_t Writer::Count(int16_t tableNo) const {
    return backend_->Count(TableOrThrow(tableNo));
}

}  // namespace qlmdb
