// The bulk move: lines of COPY text buffered per table and sent one table at a time, so that
// records that arrive table by table (a CSV file after another) or interleaved (a generated
// family's patients and its account) both stream in few COPYs, and memory stays at most a
// chunk per table.
#include "pg_bulk_move.h"

#include "key_codec.h"
#include "pg_copy_in.h"
#include "pg_schema.h"
#include "qlmdb/error.h"

namespace qlmdb::internal::pg {

BulkTransaction::BulkTransaction(std::shared_ptr<Connection> connection, bool makePractice)
    : c_(std::move(connection)),
      transaction_(c_),
      makePractice_(makePractice),
      pending_(Tables().size()) {
    if (makePractice_) {
        c_->Run(SchemaSql(false));
    }
}

void BulkTransaction::Add(const Table& table, const uint8_t* record) {
    const size_t t = PlaceOf(table);
    AppendCopyRow(pending_[t], table, record);
    if (IsLog(table)) {
        ++logAdded_;
        // A log that comes in the order the report walks (a generated one, or one exported
        // by entry id) is written in it, and needs no CLUSTER to be put in it.
        std::string order = IndexKeyOfRecord(table, *KeyByNumber(kLogOrderKey), record);
        logInOrder_ = logInOrder_ && order >= lastLogOrder_;
        lastLogOrder_ = std::move(order);
    }
    if (pending_[t].size() >= kChunk) {
        Send(t);
    }
}

void BulkTransaction::Send(size_t t) {
    if (pending_[t].empty()) {
        return;
    }
    if (copying_ != t) {
        EndCopy();
        copy_ = std::make_unique<CopyIn>(*c_, Tables()[t]);
        copying_ = t;
    }
    copy_->Put(pending_[t]);
    pending_[t].clear();
}

void BulkTransaction::EndCopy() {
    if (!copy_) {
        return;
    }
    const Table& table = Tables()[copying_];
    const Result end = copy_->End();
    copy_.reset();
    copying_ = SIZE_MAX;
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        Refuse(*c_, end.get(), table, "", "cannot load " + std::string(table.name));
    }
}

void BulkTransaction::SendAll() {
    if (copying_ != SIZE_MAX) {
        Send(copying_);  // the table in progress first: no COPY more than needed
    }
    for (size_t t = 0; t < pending_.size(); ++t) {
        Send(t);
    }
    EndCopy();
}

void BulkTransaction::Replace(const Table& table, const uint8_t* record) {
    SendAll();
    transaction_.Replace(table, record);
}

void BulkTransaction::Delete(const Table& table, const Key& key, const uint8_t* keyValue) {
    SendAll();
    transaction_.Delete(table, key, keyValue);
}

void BulkTransaction::Load(const Table& table, const uint8_t* records, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        Add(table, records + i * table.recordLength);
    }
}

void BulkTransaction::BuildIndex(const Table& table, const Key& key) {
    const std::string build = IndexSql(table, key);
    Result r = c_->Statement(build, Connection::Wait::Build);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        Refuse(*c_, r.get(), table, "", "cannot index " + std::string(table.name));
    }
}

void BulkTransaction::BuildIndexes() {
    for (const Table& table : Tables()) {
        // The log is put in order by its entry-date index before its other indexes are
        // built, since putting it in order builds every index of the table again.
        const Key& order = *KeyByNumber(kLogOrderKey);
        const bool ordered =
            IsLog(table) && !logInOrder_ && logAdded_ >= ServerTransaction::kClusterAfter;
        c_->Run("ALTER TABLE " + TableName(table) + " ADD PRIMARY KEY (_id)");
        if (ordered) {
            BuildIndex(table, order);
            ClusterLog(*c_);
        }
        for (const Key& key : table.keys) {
            if (!ordered || key.number != order.number) {
                BuildIndex(table, key);
            }
        }
    }
}

void BulkTransaction::Commit() {
    SendAll();
    if (makePractice_) {
        BuildIndexes();
    } else if (logAdded_ >= ServerTransaction::kClusterAfter) {
        ClusterLog(*c_);
    }
    transaction_.Commit();
}

}  // namespace qlmdb::internal::pg
