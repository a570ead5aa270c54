// The sub-commands of daybrook-db, each registered on the tool's command line by one
// function. A command reports failure by throwing; main prints the one-line message.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dbtool {

// A failure of a command that is not bad input: what() is the whole message.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void AddAuditCommands(CLI::App& app);     // audit list, verify
void AddDatabaseCommands(CLI::App& app);  // create, stat, import, load, export
void AddCheckCommand(CLI::App& app);      // check
void AddGenerateCommand(CLI::App& app);   // generate
void AddHoldCommands(CLI::App& app);      // hold, lock
void AddUsersCommands(CLI::App& app);     // users add, remove, list

// Undoes the creation of a database by a command that fails before it commits: removes
// the folder when the command made it, else whatever the command added to it.
class CreatedFolderGuard {
  public:
    explicit CreatedFolderGuard(const std::filesystem::path& folder);
    ~CreatedFolderGuard();
    CreatedFolderGuard(const CreatedFolderGuard&) = delete;
    CreatedFolderGuard& operator=(const CreatedFolderGuard&) = delete;
    // Creates the database when the folder holds none; true when it did.
    bool CreateIfMissing();
    void Keep() { armed_ = false; }

  private:
    std::filesystem::path folder_;
    bool folderExisted_ = false;
    std::vector<std::filesystem::path> entriesBefore_;
    bool armed_ = false;
};

}  // namespace dbtool
