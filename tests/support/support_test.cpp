// The tests' shared helpers: child processes with their output, input and environment, and
// temporary folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::BackgroundProcess;
using daybrook::testing::ReadFile;
using daybrook::testing::RunProcess;
using daybrook::testing::TempFolder;

TEST(RunProcess, FeedsInputCapturesOutputAndStatusWithoutAShell) {
    // More than a pipe holds in each direction: the input must not wait on the output.
    const std::string big(1 << 20, 'x');
    const auto echoed = RunProcess({"/bin/cat"}, big);
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.out, big);
    EXPECT_EQ(RunProcess({"/bin/false"}).status, 1);
    const auto literal = RunProcess({"/bin/echo", "$(id) `id`;"});
    EXPECT_EQ(literal.out, "$(id) `id`;\n");
    const auto missing = RunProcess({"/bin/ls", "/no/such/thing"});
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(missing.err.empty());
    EXPECT_THROW(RunProcess({"/no/such/program"}), std::runtime_error);
}

TEST(RunProcess, EnvironmentEntriesReplaceTheInheritedOnes) {
    setenv("DAYBROOK_SUPPORT_PROBE", "inherited", 1);
    const auto env = RunProcess({"/usr/bin/env"}, "", {"DAYBROOK_SUPPORT_PROBE=given", "NEW=1"});
    unsetenv("DAYBROOK_SUPPORT_PROBE");
    EXPECT_NE(env.out.find("DAYBROOK_SUPPORT_PROBE=given\n"), std::string::npos);
    EXPECT_EQ(env.out.find("inherited"), std::string::npos);
    EXPECT_NE(env.out.find("\nNEW=1\n"), std::string::npos);
}

TEST(BackgroundProcess, ReadsLinesAndStops) {
    BackgroundProcess echo({"/bin/echo", "ready"});
    EXPECT_EQ(echo.ReadLine(), "ready");
    EXPECT_EQ(echo.ReadLine(1000), "");  // it ended
    EXPECT_EQ(echo.Wait(), 0);
    BackgroundProcess sleeper({"/bin/sleep", "30"});
    EXPECT_TRUE(sleeper.running());
    const int status = sleeper.Stop(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(sleeper.running());
}

TEST(TempFolder, WritesFilesAndGoesAway) {
    std::string path;
    {
        const TempFolder folder;
        path = folder.path();
        const std::string file = folder.Write("a/b.txt", std::string("x\0y", 3));
        EXPECT_EQ(file, folder / "a/b.txt");
        EXPECT_EQ(ReadFile(file), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFile(path + "/a/b.txt"), "");
}

}  // namespace
