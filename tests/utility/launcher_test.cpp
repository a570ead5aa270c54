// Splitting command lines and starting programs without a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "corvane/launcher.h"
#include "qlm32.h"
#include "tests/support/temp_suite_home.h"

namespace {

namespace fs = std::filesystem;
using daybrook::testing::TempSuiteHome;
using Arguments = std::vector<std::string>;

TEST(SplitCommandLine, GroupsQuotedPartsAsDesktopProgramsDo) {
    struct Case {
        const char* line;
        Arguments arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"excel.exe report.txt", {"excel.exe", "report.txt"}},
        {"excel.exe \"/home/a b/My Report.txt\"", {"excel.exe", "/home/a b/My Report.txt"}},
        {"  a   b  ", {"a", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}},
        {"\"C:\\dir with blank\\\\\"", {"C:\\dir with blank\\"}},
        {"x \"$(touch y); `id`\nz\"", {"x", "$(touch y); `id`\nz"}},
    };
    for (const Case& c : cases) {
        const auto split = corvane::SplitCommandLine(c.line);
        ASSERT_TRUE(split.has_value()) << c.line;
        EXPECT_EQ(*split, c.arguments) << c.line;
    }
    EXPECT_FALSE(corvane::SplitCommandLine("excel.exe \"unbalanced").has_value());
    EXPECT_FALSE(corvane::SplitCommandLine("\"").has_value());
}

// Waits for a file a started program makes: the program runs on its own, unwaited.
bool AppearsSoon(const fs::path& file) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(file)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The path in double quotes, as one argument of a command line.
std::string Quoted(const fs::path& path) {
    std::string line = "\"";
    line += path.string();
    return line += '"';
}

class Launcher : public ::testing::Test {
  protected:
    TempSuiteHome home;
    fs::path dir = home.path();
};

TEST_F(Launcher, HostilePathReachesTheProgramAsOnePlainArgument) {
    const std::string hostile = "odd $(touch " + (dir / "pwned1").string() + "); `touch " +
                                (dir / "pwned2").string() + "` \"q\" 'x'\nend";
    const fs::path target = dir / hostile;
    // The slashes in it make folders; a shell would have made the pwned files instead.
    fs::create_directories(target.parent_path());
    // Double quotes inside the path are written as "" in the quoted argument.
    std::string quoted;
    for (const char c : target.string()) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    ASSERT_EQ(QLM_RunProgram(("touch \"" + quoted + "\"").c_str(), 5), QLM_RUN_STARTED);
    EXPECT_TRUE(AppearsSoon(target));
    EXPECT_FALSE(fs::exists(dir / "pwned1"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
}

TEST_F(Launcher, SpreadsheetAndWordProcessorComeFromTheProfile) {
    home.WriteProfile("[GENERAL]\nSpreadsheet=touch\nWordProcessor=\"" + dir.string() +
                      "/no such program\"\n");
    const fs::path report = dir / "export dir" / "my report.txt";
    fs::create_directories(report.parent_path());
    EXPECT_EQ(QLM_RunProgram(("EXCEL.EXE \"" + report.string() + "\"").c_str(), 5),
              QLM_RUN_STARTED);
    EXPECT_TRUE(AppearsSoon(report));
    EXPECT_EQ(QLM_RunProgram(("winword.exe \"" + report.string() + "\"").c_str(), 5),
              QLM_RUN_NOT_STARTED);
}

// Restores PATH when the test ends.
class PathFor {
  public:
    explicit PathFor(const std::string& path) : saved_(std::getenv("PATH")) {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() { setenv("PATH", saved_.c_str(), 1); }

  private:
    std::string saved_;
};

TEST_F(Launcher, WithoutSettingsTheOfficeProgramsOnPathAreUsed) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const PathFor path(bin.string());
    EXPECT_EQ(QLM_RunProgram("excel.exe \"x.txt\"", 5), QLM_RUN_NOT_STARTED);
    fs::create_symlink("/usr/bin/touch", bin / "lowriter");
    const fs::path report = dir / "report.txt";
    EXPECT_EQ(QLM_RunProgram("excel.exe report.txt", 5), QLM_RUN_NOT_STARTED);
    EXPECT_EQ(QLM_RunProgram(("winword.exe \"" + report.string() + "\"").c_str(), 5),
              QLM_RUN_STARTED);
    EXPECT_TRUE(AppearsSoon(report));
}

TEST_F(Launcher, RelativePathEntriesAreNeverSearched) {
    // A planted program in the working folder or below it must not be found through a
    // relative PATH entry ("." or "bin"); an absolute entry to the same folder is.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/touch", bin / "localc");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const fs::path report = dir / "report.txt";
    const std::string line = "excel.exe \"" + report.string() + "\"";
    {
        const PathFor path(".:bin:./bin");
        EXPECT_EQ(corvane::FindProgram("localc"), "");
        EXPECT_EQ(QLM_RunProgram(line.c_str(), 5), QLM_RUN_NOT_STARTED);
    }
    {
        const PathFor path("bin:" + bin.string());
        EXPECT_EQ(corvane::FindProgram("localc"), (bin / "localc").string());
    }
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(Launcher, WhatCannotBeStartedGivesTwo) {
    const fs::path noShebang = dir / "no-shebang";
    home.WriteFile("no-shebang", "touch " + (dir / "ran").string() + "\n");
    fs::permissions(noShebang, fs::perms::owner_all);
    const fs::path notExecutable = dir / "plain";
    home.WriteFile("plain", "#!/bin/sh\n");
    for (const std::string& line :
         {std::string("no-such-program-anywhere x"), std::string("\"/nonexistent/prog\""),
          std::string("touch \"unbalanced"), std::string(""), std::string("   "), Quoted(noShebang),
          Quoted(notExecutable), Quoted(dir)}) {
        EXPECT_EQ(QLM_RunProgram(line.c_str(), 5), QLM_RUN_NOT_STARTED) << line;
    }
    EXPECT_EQ(QLM_RunProgram(nullptr, 5), QLM_RUN_NOT_STARTED);
    // A file without #! is never handed to a shell (which would have run it and said 33).
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(Launcher, AStartedProgramInheritsNoDescriptorButTheStandardThree) {
    // A descriptor someone forgot to make close-on-exec (a database file, say).
    const int leaky = ::open((dir / "data.mdb").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(leaky, 3);
    const std::string fd = std::to_string(leaky);
    const std::string check = "for f in 0 1 2 " + fd + "; do [ -e /proc/self/fd/$f ] && touch " +
                              (dir / "open-").string() + "$f; done; touch " +
                              (dir / "done").string();
    ASSERT_TRUE(corvane::StartDetached({"/bin/sh", "-c", check}));
    EXPECT_TRUE(AppearsSoon(dir / "done"));
    ::close(leaky);
    EXPECT_FALSE(fs::exists(dir / ("open-" + fd)));
    EXPECT_TRUE(fs::exists(dir / "open-2"));
}

TEST_F(Launcher, StartedProgramsLeaveNoZombie) {
    ASSERT_TRUE(corvane::StartDetached({"true"}));
    // The intermediate child has been reaped and the program is not our child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
