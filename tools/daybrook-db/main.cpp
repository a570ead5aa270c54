// daybrook-db: the practice database tool (create, import, export, check, generate, hold,
// lock, users, audit). Exit status 0 on success; otherwise one line on stderr and status 1 (2 for a
// command line that does not parse; 4, said by the engine, when a read meets a damaged page).
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "corvane/profile.h"
#include "message_text.h"
#include "qlmdb/server_limits.h"

namespace {

// Messages from the engine or the system may carry line ends; the tool prints one line, and
// no control character of an argument or a file reaches the terminal.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return dbtool::EscapeControls(text);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "The practice database tool of the suite: create, fill, inspect and hold practice "
        "databases, and manage sign-on users."};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("daybrook-db ") + DAYBROOK_VERSION);
    dbtool::AddAuditCommands(app);
    dbtool::AddDatabaseCommands(app);
    dbtool::AddCheckCommand(app);
    dbtool::AddGenerateCommand(app);
    dbtool::AddHoldCommands(app);
    dbtool::AddUsersCommands(app);
    try {
        // A practice on a server waits this long for any answer before it gives up.
        qlmdb::SetServerAnswerLimit(
            std::chrono::seconds(corvane::ProfileInt("GENERAL", "ServerTimeout", 0)));
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        std::fprintf(stderr, "daybrook-db: %s (see --help)\n", OneLine(error.what()).c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "daybrook-db: %s\n", OneLine(error.what()).c_str());
        return 1;
    }
    return 0;
}
