// The database a command fills: found, or made in a staging folder and packed when full.
#include "database_to_fill.h"

#include <algorithm>
#include <system_error>

#include "qlmdb/error.h"
#include "qlmdb/pack.h"
#include "qlmdb/writer.h"

namespace dbtool {
namespace fs = std::filesystem;

DatabaseToFill::DatabaseToFill(const fs::path& folder) : folder_(folder), path_(folder) {
    if (qlmdb::IsServerUri(folder_.string())) {
        return;  // the move's one transaction makes the practice (Writer::Empty::ToFill)
    }
    std::error_code error;
    folderExisted_ = fs::is_directory(folder_, error);
    if (folderExisted_) {
        qlmdb::RemoveDeadStagingFolders(folder_);
        for (const auto& entry : fs::directory_iterator(folder_, error)) {
            entriesBefore_.push_back(entry.path());
        }
    }
    try {
        qlmdb::Writer probe(folder_);
        return;
    } catch (const qlmdb::Error& e) {
        if (e.kind() != qlmdb::ErrorKind::NotADatabase) {
            throw;
        }
    }
    created_ = true;
    armed_ = true;
    try {
        // Named by the process, so that two commands filling one folder never share it.
        staging_.emplace(folder_, qlmdb::StagingFolder::Purpose::Filling);
        path_ = staging_->path();
        qlmdb::CreateDatabase(path_);
    } catch (...) {
        Undo();  // no destructor runs for an object left unmade
        throw;
    }
}

DatabaseToFill::~DatabaseToFill() {
    if (armed_) {
        Undo();
    }
}

void DatabaseToFill::Undo() {
    std::error_code error;
    if (!folderExisted_) {
        fs::remove_all(folder_, error);
        return;
    }
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (std::find(entriesBefore_.begin(), entriesBefore_.end(), entry.path()) ==
            entriesBefore_.end()) {
            fs::remove_all(entry.path(), error);
        }
    }
}

void DatabaseToFill::Finish() {
    if (staging_) {
        qlmdb::PackInto(staging_->path(), folder_);
        staging_.reset();
    }
    armed_ = false;
}

}  // namespace dbtool
