// The tests' shared helpers: child processes with their output, input and environment,
// temporary folders, and records built by field name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_files.h"

namespace {

using daybrook::testing::BackgroundProcess;
using daybrook::testing::ReadFile;
using daybrook::testing::RecordBuilder;
using daybrook::testing::RunProcess;
using daybrook::testing::TempFolder;

// Checks the test helpers against real system programs, real folders and the data dictionary. The
// process tests run small commands and compare their output and status; the folder test lets a
// TempFolder go out of scope and then looks at the disk. The record tests set fields by name and
// compare raw bytes at fixed offsets, so a builder that wrote and read a field with the same
// mistake would still fail.
TEST(RunProcess, FeedsInputCapturesOutputAndStatusWithoutAShell) {
    // More than a pipe holds in each direction: the input must not wait on the output.
    const std::string big(1 << 20, 'x');
    const auto echoed = RunProcess({"/bin/cat"}, big);
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.out, big);
    EXPECT_EQ(RunProcess({"/bin/false"}).status, 1);
    // A shell would run both id commands and take the semicolon as the end of the command; getting
    // the text back unchanged shows that the argument went straight to the program.
    const auto literal = RunProcess({"/bin/echo", "$(id) `id`;"});
    EXPECT_EQ(literal.out, "$(id) `id`;\n");
    const auto missing = RunProcess({"/bin/ls", "/no/such/thing"});
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(missing.err.empty());
    // A program that cannot be started throws, so it is not mistaken for one that ran and failed,
    // as /bin/false does above with status 1.
    EXPECT_THROW(RunProcess({"/no/such/program"}), std::runtime_error);
}

TEST(RunProcess, EnvironmentEntriesReplaceTheInheritedOnes) {
    setenv("DAYBROOK_SUPPORT_PROBE", "inherited", 1);
    const auto env = RunProcess({"/usr/bin/env"}, "", {"DAYBROOK_SUPPORT_PROBE=given", "NEW=1"});
    // Taken out before the checks, so that no later child of this test process inherits it.
    unsetenv("DAYBROOK_SUPPORT_PROBE");
    EXPECT_NE(env.out.find("DAYBROOK_SUPPORT_PROBE=given\n"), std::string::npos);
    EXPECT_EQ(env.out.find("inherited"), std::string::npos);
    // The leading newline keeps a longer name that ends in NEW from matching; it also means the
    // entry must not be the first one printed.
    EXPECT_NE(env.out.find("\nNEW=1\n"), std::string::npos);
}

TEST(BackgroundProcess, ReadsLinesAndStops) {
    BackgroundProcess echo({"/bin/echo", "ready"});
    EXPECT_EQ(echo.ReadLine(), "ready");
    EXPECT_EQ(echo.ReadLine(1000), "");  // it ended
    EXPECT_EQ(echo.Wait(), 0);
    // Thirty seconds is far longer than the test needs, so it is Stop that ends the child and not
    // its own exit.
    BackgroundProcess sleeper({"/bin/sleep", "30"});
    EXPECT_TRUE(sleeper.running());
    const int status = sleeper.Stop(SIGTERM);
    // Stop gives the raw wait status, which has to be taken apart with the wait macros; the signal
    // seen must be the one that was sent.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(sleeper.running());
}

TEST(TempFolder, WritesFilesAndGoesAway) {
    std::string path;
    {
        const TempFolder folder;
        path = folder.path();
        // The length is given because a string made from the bare literal would end at its zero
        // byte and hide a helper that cuts binary content short.
        const std::string file = folder.Write("a/b.txt", std::string("x\0y", 3));
        EXPECT_EQ(file, folder / "a/b.txt");
        EXPECT_EQ(ReadFile(file), std::string("x\0y", 3));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFile(path + "/a/b.txt"), "");
}

// The bytes of record from offset on, as unsigned values, for comparing with a layout.
std::vector<int> BytesAt(const RecordBuilder& record, size_t offset, size_t count) {
    std::vector<int> bytes;
    for (size_t i = 0; i < count; ++i) {
        // Each byte becomes 0 to 255, so 0xFE compares as 254 and not as -2. The index is not
        // checked: offset + count must stay within the record.
        bytes.push_back(std::to_integer<int>(record.Bytes()[offset + i]));
    }
    return bytes;
}

TEST(RecordBuilder, LaysFieldsOutWhereTheDictionarySaysLittleEndianAndZeroPadded) {
    // Set returns a reference to the temporary builder, so patient has to be a copy; a reference
    // bound to this chain would dangle after the statement.
    const RecordBuilder patient =
        RecordBuilder("Patient").Set("patientId", -2).Set("lastName", "Smith");
    EXPECT_EQ(patient.Bytes().size(), 558u);
    EXPECT_EQ(BytesAt(patient, 0, 4), (std::vector<int>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(BytesAt(patient, 10, 7), (std::vector<int>{'S', 'm', 'i', 't', 'h', 0, 0}));
    EXPECT_EQ(patient.GetInt("patientId"), -2);
    EXPECT_EQ(patient.GetText("lastName"), "Smith");

    RecordBuilder log(52);  // ProcLog by its number
    log.Set("recordType", 'Z').Set("payClass", 200).Set("providerId", "ABCD").Set("amount", 258);
    EXPECT_EQ(BytesAt(log, 14, 1), std::vector<int>{'Z'});
    // 200 fits only an unsigned byte; read as a signed one it would come back as -56, which the
    // GetInt check below rules out.
    EXPECT_EQ(BytesAt(log, 32, 1), std::vector<int>{200});
    EXPECT_EQ(BytesAt(log, 34, 6), (std::vector<int>{'A', 'B', 'C', 'D', 0, 0}));  // no terminator
    // 258 is 0x0102, so the low byte 2 comes first and then 1.
    EXPECT_EQ(BytesAt(log, 40, 4), (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(log.GetInt("payClass"), 200);  // unsigned
    EXPECT_EQ(RecordBuilder::IntOf(log.table(), log.Bytes().data(), "amount"), 258);

    // A shorter text set later leaves no tail of the longer one.
    log.Set("providerId", "X");
    EXPECT_EQ(BytesAt(log, 34, 4), (std::vector<int>{'X', 0, 0, 0}));
}

TEST(RecordBuilder, RefusesWhatTheDictionaryDoesNotHoldOrTheFieldCannotTake) {
    EXPECT_THROW(RecordBuilder("Patients"), std::invalid_argument);
    EXPECT_THROW(RecordBuilder(int16_t{20}), std::invalid_argument);  // a key, not a table
    RecordBuilder provider("Provider");
    EXPECT_THROW(provider.Set("patientId", 1), std::invalid_argument);
    EXPECT_THROW(provider.Set("kind", 256), std::invalid_argument);
    EXPECT_THROW(provider.Set("kind", -1), std::invalid_argument);
    // One above the largest signed 16-bit value; the smallest, -32768, is accepted further down,
    // so both edges of the range are covered.
    EXPECT_THROW(provider.Set("feeSchedule", 32768), std::invalid_argument);
    EXPECT_THROW(provider.Set("id", "ABCDEF"), std::invalid_argument);  // 5 bytes
    EXPECT_THROW(provider.Set("id", 1), std::invalid_argument);
    EXPECT_THROW(provider.Set("kind", "1"), std::invalid_argument);
    EXPECT_THROW(provider.GetText("kind"), std::invalid_argument);
    EXPECT_THROW(provider.GetInt("id"), std::invalid_argument);
    // Five characters fill the 5-byte field exactly, so GetText must stop at the end of the field,
    // there being no zero byte to stop at.
    provider.Set("id", "ABCDE").Set("feeSchedule", -32768);
    EXPECT_EQ(provider.GetText("id"), "ABCDE");
    EXPECT_EQ(provider.GetInt("feeSchedule"), -32768);
}

TEST(RecordBuilder, GivesTheRecordAsAViewOfItsOwnLength) {
    struct DefinitionView {
        unsigned char bytes[54];
    };
    struct ThreeBytes {
        unsigned char bytes[3];
    };
    const auto view =
        RecordBuilder("Definition").Set("defNumber", 9).Set("defText", "Cash").As<DefinitionView>();
    EXPECT_EQ(view.bytes[1], 9);
    // Reading up to a zero byte works here because Set zeroes the rest of the field after the four
    // letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes + 2)), "Cash");
    EXPECT_THROW(RecordBuilder("Definition").As<ThreeBytes>(), std::invalid_argument);
}

}  // namespace
