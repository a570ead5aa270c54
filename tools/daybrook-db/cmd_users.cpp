// users add/remove/list: the sign-on users of the suite, over the utility library's users
// file. Passwords never appear on the command line: they are typed without echo on a
// terminal, or read from the first line of standard input otherwise.
#include <CLI/CLI.hpp>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "corvane/users.h"
#include "message_text.h"

namespace dbtool {
namespace {

std::string ReadLine(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) {
        throw CommandError("no password on standard input");
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Prompts on the terminal and reads a line with echo switched off.
std::string AskHidden(const char* prompt) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    std::fputc('\n', stderr);
    if (!read) {
        throw CommandError("no password given");
    }
    return line;
}

std::string ReadPassword() {
    if (::isatty(STDIN_FILENO) != 1) {
        return ReadLine(std::cin);
    }
    const std::string password = AskHidden("Password: ");
    if (AskHidden("Password again: ") != password) {
        throw CommandError("the two passwords differ");
    }
    return password;
}

}  // namespace

void AddUsersCommands(CLI::App& app) {
    struct Arguments {
        std::string name;
        std::vector<int> rights;
    };
    static Arguments args;

    CLI::App* users = app.add_subcommand("users", "Manage the users who may sign on to the suite");
    users->require_subcommand(1);

    CLI::App* add = users->add_subcommand(
        "add",
        "Add a user, or replace the rights and password of one; the password is read "
        "without echo from a terminal, or from the first line of standard input");
    add->add_option("NAME", args.name, "User name")->required();
    add->add_option("--right", args.rights, "A right the user has (repeat for more), e.g. 171")
        ->required()
        ->check(CLI::Range(0, 32767));
    add->callback([] {
        corvane::AddUser(args.name, args.rights, ReadPassword());
        std::printf("User %s saved\n", args.name.c_str());
    });

    CLI::App* remove = users->add_subcommand("remove", "Remove a user");
    remove->add_option("NAME", args.name, "User name")->required();
    remove->callback([] {
        if (!corvane::RemoveUser(args.name)) {
            throw CommandError("no user named " + ShownValue(args.name));
        }
        std::printf("User %s removed\n", args.name.c_str());
    });

    CLI::App* list = users->add_subcommand("list", "List the users and their rights");
    list->callback([] {
        for (const corvane::UserEntry& user : corvane::ListUsers()) {
            std::string rights;
            for (const int right : user.rights) {
                if (!rights.empty()) {
                    rights += ',';
                }
                rights += std::to_string(right);
            }
            // A damaged hash would refuse every password: say so where it can be mended.
            std::printf("%s\t%s%s\n", EscapeControls(user.name).c_str(), rights.c_str(),
                        user.damaged ? "\tdamaged: set the password again with users add" : "");
        }
    });
}

}  // namespace dbtool
