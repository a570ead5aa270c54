// Profile settings, the data and export folders and the update check over CORVANE.INI.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "corvane/profile.h"
#include "qlm32.h"
#include "tests/support/recording_presenter.h"
#include "tests/support/temp_suite_home.h"

namespace {

using daybrook::testing::TempSuiteHome;

// Checks how settings are read from CORVANE.INI and what the folder and update calls make of them.
// Each test gets a temporary suite folder of its own, writes a profile into it and then calls the
// library. A rewritten profile takes effect at the next call, so one test can go through several
// profiles in turn. The later tests cover which files are accepted as a profile at all, and what
// the program does when one is refused.
class Profile : public ::testing::Test {
  protected:
    TempSuiteHome home;
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    // Takes away any profile the fixture may have set up; removing a file that is not there is no
    // error.
    std::filesystem::remove(home.path() + "/CORVANE.INI");
    EXPECT_EQ(QLM_GetProfileInt("QLCTREEM", "RETRY", 10), 10);
    home.WriteProfile("[QLCTREEM]\nPAUSE=5\n");
    EXPECT_EQ(QLM_GetProfileInt("QLCTREEM", "RETRY", 10), 10);
    // PAUSE exists, but in another section, so finding 5 here would mean that sections are not
    // kept apart. The default of -1 cannot be mistaken for the stored value.
    EXPECT_EQ(QLM_GetProfileInt("OTHER", "PAUSE", -1), -1);
    EXPECT_EQ(QLM_GetProfileInt("QLCTREEM", "PAUSE", -1), 5);
}

TEST_F(Profile, ReadsNumbersAndRefusesWhatIsNoNumber) {
    // Lines without a key are skipped, and blanks and a carriage return around names and values
    // are dropped. Both comment signs stand before a PAUSE with a valid number, so reading either
    // line would give 99 or 98 where the default of 3 is expected.
    home.WriteProfile(
        "this line is junk\n"
        "=also junk\n"
        "[ qlctreem ]\r\n"
        "  Retry =  -12 \r\n"
        "; PAUSE=99\n"
        "# PAUSE=98\n"
        "pause=abc\n"
        "[NUMBERS]\n"
        "hex=0x10\nmixed=12abc\nempty=\nhuge=99999999999\nlow=-2147483648\nplus=+7\n"
        "two=1 2\n");
    EXPECT_EQ(QLM_GetProfileInt("QLCTREEM", "RETRY", 10), -12);
    EXPECT_EQ(QLM_GetProfileInt("QLCTREEM", "PAUSE", 3), 3);
    // The whole value must be a decimal number that fits 32 bits. "12abc" gives the default 42 and
    // not 12, "1 2" is not read as 1, and 99999999999 is refused, not cut down.
    for (const char* key : {"hex", "mixed", "empty", "huge", "two", "absent"}) {
        EXPECT_EQ(QLM_GetProfileInt("NUMBERS", key, 42), 42) << key;
    }
    // The lowest 32-bit value is still in range; a reader that took the digits first and negated
    // them later in 32 bits would lose it.
    EXPECT_EQ(QLM_GetProfileInt("NUMBERS", "low", 42), INT32_MIN);
    EXPECT_EQ(QLM_GetProfileInt("NUMBERS", "plus", 42), 7);
}

TEST_F(Profile, StringsAreCutToTheBufferAndTerminated) {
    home.WriteProfile("[GENERAL]\ndef_prov = DR01 and more\n");
    char text[60];
    // The result is the length without the terminator: "DR01 and more" has 13 characters. Blanks
    // around the value go, those inside it stay.
    EXPECT_EQ(QLM_GetProfileString("GENERAL", "def_prov", "", text, 60, "CORVANE"), 13);
    EXPECT_STREQ(text, "DR01 and more");
    char small[6];
    std::memset(small, 'x', sizeof small);
    // A size of 5 leaves room for four characters and the terminator, so "DR01" fills small[0] to
    // small[4] and the 'x' in small[5] must survive. Section and key match in any case, and the
    // file name works with or without .INI.
    QLM_GetProfileString("general", "DEF_PROV", "", small, 5, "CORVANE.INI");
    EXPECT_STREQ(small, "DR01");
    EXPECT_EQ(small[5], 'x');
    QLM_GetProfileString("GENERAL", "absent", "fallback", text, 60, "CORVANE");
    EXPECT_STREQ(text, "fallback");
    // A null default counts as an empty one, and the buffer is still terminated.
    QLM_GetProfileString("GENERAL", "absent", nullptr, text, 60, nullptr);
    EXPECT_STREQ(text, "");
    // With a size of 0 there is no room even for the terminator, so the length reported is 0.
    EXPECT_EQ(QLM_GetProfileString("GENERAL", "def_prov", "", text, 0, "CORVANE"), 0);
}

TEST_F(Profile, OtherProfilesStayInsideTheSuiteFolder) {
    home.WriteFile("OTHER.INI", "[A]\nb=inside\n");
    // This file really exists, so "none" for "sub/EVIL" below comes from refusing the name and not
    // from a missing file.
    home.WriteFile("sub/EVIL.INI", "[A]\nb=outside\n");
    char text[60];
    QLM_GetProfileString("A", "b", "none", text, 60, "OTHER");
    EXPECT_STREQ(text, "inside");
    for (const char* name : {"sub/EVIL", "../x", "..", "/etc/passwd"}) {
        // The buffer still holds "inside" from the call above, so the default has to be written
        // afresh for the check to pass.
        QLM_GetProfileString("A", "b", "none", text, 60, name);
        EXPECT_STREQ(text, "none") << name;
    }
}

TEST_F(Profile, DataPathDefaultsUnderTheSuiteFolderOrComesFromTheProfile) {
    char path[260];
    ASSERT_EQ(QLM_GetDataPath(path, 260), 1);
    EXPECT_EQ(std::string(path), home.path() + "/data");
    home.WriteProfile("[GENERAL]\nDataPath=/srv/practice\n");
    ASSERT_EQ(QLM_GetDataPath(path, 260), 1);
    EXPECT_STREQ(path, "/srv/practice");
    // A path without a leading slash is taken from the suite folder, not from the folder the
    // program runs in.
    home.WriteProfile("[GENERAL]\nDataPath=elsewhere\n");
    ASSERT_EQ(QLM_GetDataPath(path, 260), 1);
    EXPECT_EQ(std::string(path), home.path() + "/elsewhere");
    // "/elsewhere" alone is longer than 8 bytes. The call then fails and leaves an empty text,
    // since a path cut short could name some other folder.
    char tiny[8] = "xxxxxxx";
    EXPECT_EQ(QLM_GetDataPath(tiny, 8), 0);
    EXPECT_STREQ(tiny, "");
}

TEST_F(Profile, ExportFolderEndsWithASlashAndIsCreatedPrivate) {
    char path[259];
    // Asking for the path also makes the folder, which is why stat can find it right after.
    ASSERT_EQ(QLM_GetExportPath(path, 259), 1);
    EXPECT_EQ(std::string(path), home.path() + "/export/");
    struct stat info {};
    ASSERT_EQ(stat(path, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Two slashes at the end become one, and the missing parent "reports" is made along with
    // "monthly".
    home.WriteProfile("[GENERAL]\nExportPath=" + home.path() + "/reports/monthly//\n");
    ASSERT_EQ(QLM_GetExportPath(path, 259), 1);
    EXPECT_EQ(std::string(path), home.path() + "/reports/monthly/");
    EXPECT_TRUE(std::filesystem::is_directory(path));

    // A practice sharing through a group gets folders its group may use, whatever the umask.
    const mode_t previous = umask(077);
    home.WriteProfile("[GENERAL]\nShareWithGroup=1\nExportPath=shared/reports\n");
    const int16_t made = QLM_GetExportPath(path, 259);
    // Put back before the ASSERT, which would leave the test early on failure; the umask belongs
    // to the whole process and would carry over into later tests.
    umask(previous);
    ASSERT_EQ(made, 1);
    // The parent is checked too: without rights on "shared" the group could not reach "reports"
    // inside it.
    for (const std::string folder : {"/shared", "/shared/reports"}) {
        ASSERT_EQ(stat((home.path() + folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0770u) << folder;
    }

    // A plain file stands where a folder is needed, so "inner" cannot be made and the call must
    // report 0.
    home.WriteFile("blocked", "a file, not a folder");
    home.WriteProfile("[GENERAL]\nExportPath=blocked/inner\n");
    EXPECT_EQ(QLM_GetExportPath(path, 259), 0);
    char tiny[4] = "xxx";
    EXPECT_EQ(QLM_GetExportPath(tiny, 4), 0);
    EXPECT_STREQ(tiny, "");
}

TEST_F(Profile, UpdateCheckStopsOnlyWhenAnUpdateIsPending) {
    // No UpdatePending has been written yet, and that counts as no update.
    EXPECT_EQ(QLM_CheckForUpdates(0), 0);
    home.WriteProfile("[GENERAL]\nUpdatePending=1\n");
    EXPECT_EQ(QLM_CheckForUpdates(0), 1);
    home.WriteProfile("[GENERAL]\nUpdatePending=0\n");
    EXPECT_EQ(QLM_CheckForUpdates(0), 0);
}

TEST_F(Profile, AProfileOthersCouldHaveWrittenSteersNothingAndStopsTheProgram) {
    namespace fs = std::filesystem;
    const std::string profile = home.path() + "/CORVANE.INI";
    // UpdatePending=0 would let the program go on, so a 1 from the update check below can come
    // only from the refusal. ExePath is the setting that must not get through.
    const std::string planted = "[GENERAL]\nExePath=/tmp/planted\nUpdatePending=0\n";
    struct Case {
        const char* what;
        // Turns the good profile into the bad one. It returns void because the ASSERT macros used
        // in some of these steps need that; a failing one leaves only the step, not the test.
        std::function<void()> plant;
        std::string reason;  // part of the message
    };
    // Each case breaks one rule, so the expected reason is the one that applies. The file of
    // another user needs a process that may give files away, as root may. The last case is over
    // the limit because 70000 characters exceed 64 KiB, which is 65536 bytes.
    const Case cases[] = {
        {"writable by its group", [&] { fs::permissions(profile, fs::perms(0664)); },
         "others may write to it"},
        {"writable by others", [&] { fs::permissions(profile, fs::perms(0646)); },
         "others may write to it"},
        {"of another user", [&] { ASSERT_EQ(chown(profile.c_str(), 65534, 65534), 0); },
         "belongs to another user"},
        {"a link to a good file",
         [&] {
             // The file behind the link keeps its good owner and mode 0600, so the link itself is
             // the only ground for refusal.
             fs::rename(profile, home.path() + "/real.ini");
             fs::create_symlink(home.path() + "/real.ini", profile);
         },
         "symbolic link"},
        {"a link to /dev/zero",
         [&] {
             fs::remove(profile);
             fs::create_symlink("/dev/zero", profile);
         },
         "symbolic link"},
        {"a FIFO no one writes",
         [&] {
             fs::remove(profile);
             // Opening a FIFO for reading normally waits for a writer, so a check that simply
             // opened the file would hang here.
             ASSERT_EQ(mkfifo(profile.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"too large", [&] { home.WriteProfile(planted + std::string(70000, ';') + "\n"); },
         "larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The link or FIFO of the case before must go first: writing to it would land in the
        // link's target or wait for a reader.
        fs::remove(profile);
        fs::remove(home.path() + "/real.ini");
        home.WriteProfile(planted);
        // Sets the mode outright, so the starting point does not depend on the umask.
        fs::permissions(profile, fs::perms(0600));
        c.plant();
        const auto refusal = corvane::ProfileRefusal();
        // The refusal is dereferenced below, so the test must stop here if there is none.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(profile), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
        EXPECT_FALSE(corvane::ProfileValue("GENERAL", "ExePath").has_value());

        // Made anew for each case, so its record starts empty and the refusal is message 0.
        daybrook::testing::RecordingPresenter presenter;
        // 1 means the program should stop, the same answer as for a pending update; the user is
        // shown the refusal itself.
        EXPECT_EQ(QLM_CheckForUpdates(0), 1);
        ASSERT_EQ(presenter.messages().size(), 1u);
        EXPECT_EQ(presenter.messages()[0].text, *refusal);
    }
    // A device is never read (it would never end).
    EXPECT_FALSE(corvane::ProfileValueFrom("/dev/zero", "GENERAL", "ExePath").has_value());

    // The user's own file, readable by others but written only by the user, is trusted;
    // a missing one is no profile at all.
    fs::remove(profile);
    home.WriteProfile(planted);
    fs::permissions(profile, fs::perms(0644));
    EXPECT_FALSE(corvane::ProfileRefusal().has_value());
    // The same ExePath that was held back in each case above now comes through, so it was the
    // state of the file that blocked it and not its content.
    EXPECT_EQ(corvane::ProfileValue("GENERAL", "ExePath").value_or(""), "/tmp/planted");
    fs::remove(profile);
    EXPECT_FALSE(corvane::ProfileRefusal().has_value());
    EXPECT_EQ(QLM_CheckForUpdates(0), 0);
}

TEST_F(Profile, FirstKeyOfASectionWinsAndSectionsMayRepeat) {
    // "[s]" continues "[S]", since section names ignore case. So k gives 1, its first value, j is
    // found in the second stretch, and T does not see the j that follows it.
    home.WriteProfile("[S]\nk=1\nk=2\n[T]\nk=3\n[s]\nj=4\n");
    EXPECT_EQ(corvane::ProfileValue("S", "k").value_or(""), "1");
    EXPECT_EQ(corvane::ProfileValue("S", "j").value_or(""), "4");
    EXPECT_FALSE(corvane::ProfileValue("T", "j").has_value());
}

}  // namespace
