// The sub-commands of daybrook-db, each registered on the tool's command line by one
// function. A command reports failure by throwing; main prints the one-line message.
#pragma once

#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace dbtool {

// A failure of a command that is not bad input: what() is the whole message.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// With DIR a server URI: says on stderr what the practice database lets roles that are not
// the suite's do (connect, and so take its locks), one warning a line.
void WarnOfServerAccess(const std::string& dir);

void AddAuditCommands(CLI::App& app);     // audit list, verify
void AddDatabaseCommands(CLI::App& app);  // create, stat, import, load, export
void AddCheckCommand(CLI::App& app);      // check
void AddGenerateCommand(CLI::App& app);   // generate
void AddHoldCommands(CLI::App& app);      // hold, lock
void AddUsersCommands(CLI::App& app);     // users add, remove, list

}  // namespace dbtool
