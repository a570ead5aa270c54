// Tests of the wrapper library loader: where the program folder comes from, both loads, the
// failure message, the working directory, and the forwarder's answers.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/library_load.h"
#include "app/program_folder.h"
#include "app/wrapper_loader.h"
#include "loaded_library.h"
#include "settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_presenter.h"

namespace fs = std::filesystem;
using daybrook::testing::MappedFileOf;
using daybrook::testing::RecordingPresenter;
using daybrook::testing::TempSuiteHome;

namespace {

// Giving a file to this account takes the right to change owners, which an ordinary user lacks.
// The tests assert that their chown calls succeed, so without that right they fail instead of
// passing unchecked.
constexpr uid_t kOtherAccount = 65534;  // nobody

// A fresh loader, a private settings store and suite folder, and a folder for libraries.
class LoaderTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on with a temporary
    // folder that could not be made. XDG_CONFIG_HOME stays set after the test, and the next SetUp
    // points it at its own folder.
    void SetUp() override {
        ASSERT_TRUE(settingsDir_.isValid());
        ASSERT_TRUE(programDir_.isValid());
        qputenv("XDG_CONFIG_HOME", settingsDir_.path().toLocal8Bit());  // the user's settings
        ForgetLoadedLibrary();
        startDirectory_ = QDir::currentPath();
    }
    void TearDown() override {
        ForgetLoadedLibrary();
        // TearDown runs before the fixture's members are destroyed, so the process has left a
        // temporary folder it may stand in by the time QTemporaryDir removes it.
        QDir::setCurrent(startDirectory_);
    }

    // The state of a process that has not loaded the library yet. A library loaded earlier
    // stays mapped; the next test loads a copy at another path.
    static void ForgetLoadedLibrary() { g_wrapperLoader = WrapperLoaderState{}; }

    // The file the loaded library was mapped from.
    static std::string LoadedFile() { return MappedFileOf(g_wrapperLoader.module); }

    // Takes a string, so it can register an empty value but not a missing one. The test that needs
    // no value at all calls WriteSettingsExePath with nullptr itself.
    void Register(const std::string& exePath) const {
        daybrook::testing::WriteSettingsExePath(settingsDir_.path().toStdString(), exePath.c_str());
    }

    // The program folder as a new process reads it from this test's settings and profile.
    daybrook::testing::ProcessResult ReadInANewProcess() const {
        // Both variables are handed to the child explicitly, so it reads the same settings folder
        // and suite home as this fixture. Its standard output is then compared with the expected
        // folder.
        return daybrook::testing::RunProcess(
            {daybrook::testing::BinaryPath("exe_path_reader")}, "",
            {"XDG_CONFIG_HOME=" + settingsDir_.path().toStdString(),
             "CORVANE_HOME=" + home_.path()});
    }

    // Replaces the whole profile. An empty argument still writes the line "ExePath=", an entry
    // without a value, which the loader treats differently from a profile without the entry.
    void WriteIniExePath(const std::string& exePath) {
        home_.WriteProfile("[GENERAL]\nExePath=" + exePath + "\n");
    }

    // Copies a built library into the program folder as netwrapper.dll.
    void InstallLibrary(const char* builtFile) {
        fs::copy_file(builtFile, ProgramDir() + "/netwrapper.dll",
                      fs::copy_options::overwrite_existing);
    }

    // The links in the temporary path are resolved because tests compare this string with the
    // mapped file's path and with the working directory seen during the load. fs::canonical throws
    // if the folder does not exist.
    std::string ProgramDir() const { return fs::canonical(programDir_.path().toStdString()); }

    // A new folder (name may hold folders) under the program folder, holding a copy of
    // builtFile as netwrapper.dll; all of them only the owner may write, whatever the umask.
    std::string FolderWithLibrary(const std::string& name, const char* builtFile) const {
        const fs::path folder = ProgramDir() + "/" + name;
        fs::create_directories(folder);
        // Walks up from the new folder to the program folder, which is left as it is. For
        // "outer/inner" it sets inner, then outer, then stops. With a umask of 002
        // create_directories would leave them at 0775, and the loader refuses folders that their
        // group may write to.
        for (fs::path made = folder; made != ProgramDir(); made = made.parent_path()) {
            fs::permissions(made, fs::perms(0755));
        }
        fs::copy_file(builtFile, folder / "netwrapper.dll", fs::copy_options::overwrite_existing);
        // copy_file carries over the built file's permissions, so the mode is set after the copy,
        // not before.
        fs::permissions(folder / "netwrapper.dll", fs::perms(0755));
        return folder.string();
    }

    // The working directory the loaded fake library saw while it was loaded.
    static std::string LoadDirectory() {
        // Call this after a successful load: with a null module, glibc's dlsym searches the
        // program's global symbols instead of one library. A library without the function gives an
        // empty string.
        auto proc = reinterpret_cast<const char* (*)()>(
            ::dlsym(g_wrapperLoader.module, "FakeWrapperLoadDirectory"));
        return proc != nullptr ? proc() : "";
    }

    TempSuiteHome home_;
    // Collects the loader's messages so that a test can require exactly one, or none. Tests that
    // loop over refusals clear it on each turn, or the counts would add up.
    RecordingPresenter presenter_;
    QTemporaryDir settingsDir_;
    QTemporaryDir programDir_;
    QString startDirectory_;
};

TEST_F(LoaderTest, ExePathComesFromTheSettingsFirstThenTheIniFile) {
    // The expected fallback is worked out from the test program's own location. lexically_normal
    // folds any ".." in the text without looking at the disk. The string must outlive the table
    // below, which keeps a pointer into it.
    const std::string kInstalledFolder =
        (fs::read_symlink("/proc/self/exe").parent_path() / DAYBROOK_PROGRAM_FOLDER_FROM_BIN)
            .lexically_normal()
            .string();
    struct Case {
        const char* registered;  // nullptr: no value at all
        const char* ini;         // nullptr: no INI entry
        const char* expected;
    };
    // In the first row both sources name a folder and the settings win. The second shows that a
    // trailing slash is kept: the answer is "/opt/corvane/" with length 13, not 12.
    const Case cases[] = {
        {"/opt/corvane", "/srv/other", "/opt/corvane"},
        {"/opt/corvane/", nullptr, "/opt/corvane/"},
        {"", "/srv/from-ini", "/srv/from-ini"},  // an empty value counts as missing
        {nullptr, "/srv/from-ini", "/srv/from-ini"},
        // Neither: the folder where the package puts the library, beside the program's own.
        {nullptr, nullptr, kInstalledFolder.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("registered ") + (c.registered ? c.registered : "-"));
        daybrook::testing::WriteSettingsExePath(settingsDir_.path().toStdString(), c.registered);
        // Without an INI entry an empty profile is still written, so that the entry of an earlier
        // case does not answer for this one.
        home_.WriteProfile(c.ini != nullptr ? std::string("[GENERAL]\nExePath=") + c.ini : "");
        char folder[kExePathSize];
        // Filled with a visible character so that a missing terminator, or a buffer left
        // untouched, shows up in the comparison.
        std::memset(folder, 'x', sizeof folder);
        const int32_t length = GetExePath(folder);
        EXPECT_STREQ(folder, c.expected);
        // The length leaves out the terminator: "/srv/from-ini" gives 13.
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.expected)));
        // A new process reads the files as they are on disk, with nothing cached.
        const daybrook::testing::ProcessResult read = ReadInANewProcess();
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, c.expected);
    }
}

TEST_F(LoaderTest, TheSettingsGroupIsReadInAnyLetterCase) {
    const fs::path file = daybrook::testing::SettingsFilePath(settingsDir_.path().toStdString());
    fs::create_directories(file.parent_path());
    for (const char* group : {"[GENERAL]", "[General]", "[general]"}) {
        SCOPED_TRACE(group);
        // The temporary stream truncates the file, so it holds one group at a time, and closes at
        // the end of the statement, so the child started next reads the full text.
        std::ofstream(file) << group << "\nExePath=/opt/corvane\n";
        const daybrook::testing::ProcessResult read = ReadInANewProcess();
        EXPECT_EQ(read.out, "/opt/corvane");
    }
}

TEST_F(LoaderTest, AnExePathThatDoesNotFitIsAFailedRead) {
    struct Case {
        std::string registered;
        std::string ini;
        std::string expected;
    };
    // One slash and kExePathSize - 2 letters make kExePathSize - 1 characters, which with the
    // terminator fill the buffer exactly. One letter more, 260 characters here, leaves no room for
    // the terminator.
    const std::string fits = "/" + std::string(kExePathSize - 2, 'a');  // 259 characters
    const std::string tooLong = "/" + std::string(kExePathSize - 1, 'a');
    const Case cases[] = {
        {fits, "/srv/from-ini", fits},
        {tooLong, "/srv/from-ini", "/srv/from-ini"},  // never cut to another folder
        {tooLong, tooLong, ""},  // not the installed folder either: the INI names one
    };
    for (const Case& c : cases) {
        Register(c.registered);
        WriteIniExePath(c.ini);
        char folder[kExePathSize];
        // A failed read answers 0 and leaves an empty, terminated string. In the second case the
        // INI value is used, so the length is 13 and nothing shows that the settings value was too
        // long.
        EXPECT_EQ(GetExePath(folder), static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(std::string(folder), c.expected) << "registered " << c.registered.size();
    }
}

TEST_F(LoaderTest, LoadsFromTheFolderWithOrWithoutATrailingSeparator) {
    for (const std::string suffix : {"", "/"}) {
        ForgetLoadedLibrary();
        // A new folder each turn gives the library a new path. The copy from the first turn stays
        // mapped, and loading it again would not run its start-up code, so the directory it
        // recorded would be the old one.
        QTemporaryDir folder;
        const std::string path = fs::canonical(folder.path().toStdString());
        fs::copy_file(FAKE_WRAPPER_FILE, path + "/netwrapper.dll");
        Register(path + suffix);

        // The fake library answers 2 to an argument of 0, while the forwarder answers 0 when it
        // has nothing to call. A 2 therefore proves that the call reached the library.
        EXPECT_EQ(SmartCheckForUpdates(0), 2) << "ExePath " << path + suffix;
        EXPECT_EQ(g_wrapperLoader.loaded, 1);
        EXPECT_EQ(LoadedFile(), path + "/netwrapper.dll");
        EXPECT_EQ(LoadDirectory(), path) << "the library loads inside the program folder";
        EXPECT_EQ(QDir::currentPath(), startDirectory_) << "working directory restored";
    }
    EXPECT_TRUE(presenter_.messages().empty());
}

TEST_F(LoaderTest, TheIniFileNamesTheFolderWhenTheSettingsDoNot) {
    InstallLibrary(FAKE_WRAPPER_FILE);
    // Nothing is registered in this test, so the fresh settings folder holds no value and the INI
    // entry decides.
    WriteIniExePath(ProgramDir());
    EXPECT_EQ(SmartCheckForUpdates(0), 2);
    EXPECT_EQ(SmartCheckForUpdates(7), -7) << "arguments are passed on unchanged";
}

TEST_F(LoaderTest, LoadsOnceAndKeepsTheLibrary) {
    InstallLibrary(FAKE_WRAPPER_FILE);
    Register(ProgramDir());
    ASSERT_EQ(LoadWrapperLibrary(), 1);
    void* first = g_wrapperLoader.module;
    EXPECT_EQ(LoadedFile(), ProgramDir() + "/netwrapper.dll");
    // With the file gone, a second search of the folder would fail. The mapped library is
    // unaffected, since Linux keeps a deleted file's contents while it is mapped.
    fs::remove(ProgramDir() + "/netwrapper.dll");
    EXPECT_EQ(LoadWrapperLibrary(), 1) << "a loaded library is not looked for again";
    EXPECT_EQ(g_wrapperLoader.module, first);
}

TEST_F(LoaderTest, ALibraryWithoutTheEntryPointPassesTheCheckSilently) {
    InstallLibrary(FAKE_WRAPPER_WITHOUT_ENTRY_FILE);
    Register(ProgramDir());
    // This 0 is the same answer as after a failed load. The loaded flag, the null entry pointer
    // and the absence of a message tell the two apart.
    EXPECT_EQ(SmartCheckForUpdates(0), 0);
    EXPECT_EQ(g_wrapperLoader.loaded, 1);
    EXPECT_EQ(g_wrapperLoader.smartCheckForUpdates, nullptr);
    EXPECT_TRUE(presenter_.messages().empty());
}

TEST_F(LoaderTest, BothLoadsFailingShowOneMessageWithTheSecondErrorAndTryAgainLater) {
    Register(ProgramDir());  // a folder without the library
    // Moves away from the starting directory, so the later check shows that the loader returns to
    // wherever the caller stood, not to where the process began.
    QDir::setCurrent(QDir::tempPath());
    const QString before = QDir::currentPath();

    EXPECT_EQ(SmartCheckForUpdates(0), 0);
    // Two loads were tried, by path and by bare name, yet one message is shown.
    ASSERT_EQ(presenter_.messages().size(), 1u);
    const corvane::Message& message = presenter_.messages()[0];
    EXPECT_EQ(message.caption, "Corvane Loader");
    EXPECT_EQ(message.style, static_cast<unsigned>(QLM_MB_OK));
    EXPECT_EQ(message.text,
              "Unable to load NETWRAPPER.DLL\nPlease make sure the location of all Corvane "
              "Executables is included in the PATH Statement\nError Code = 2");
    EXPECT_EQ(QDir::currentPath(), before);
    // The flag stays 0 after a failure, and that is what lets the next call search again once the
    // library has been installed.
    EXPECT_EQ(g_wrapperLoader.loaded, 0);

    InstallLibrary(FAKE_WRAPPER_FILE);
    EXPECT_EQ(SmartCheckForUpdates(0), 2) << "the next call tries again and succeeds";
    EXPECT_EQ(presenter_.messages().size(), 1u);
}

TEST_F(LoaderTest, WithAnEmptyExePathTheBareNameIsTriedInPlace) {
    WriteIniExePath("");  // no folder, not even the installed one
    // dlopen looks for a name without a slash on the system's search path, which does not include
    // the working directory by default. The copy placed here must therefore stay unloaded.
    QDir::setCurrent(QString::fromStdString(ProgramDir()));
    InstallLibrary(FAKE_WRAPPER_FILE);  // in the working directory, which is not searched
    EXPECT_EQ(SmartCheckForUpdates(0), 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_NE(presenter_.messages()[0].text.find("Error Code = 2"), std::string::npos);
    EXPECT_EQ(QDir::currentPath().toStdString(), ProgramDir());
}

TEST_F(LoaderTest, AFolderOthersCouldHaveFilledLoadsNothing) {
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool relative;
        std::string reason;
    };
    // An owner of 0 does not mean root here: the loop replaces it with the account running the
    // test. Each row departs from an acceptable folder in one respect, so the reason in the
    // message can be matched to it.
    const Case cases[] = {
        {"writable by others", 0777, 0, false, "others may write to it"},
        {"writable by its group", 0775, 0, false, "others may write to it"},
        {"of another user", 0755, 65534, false, "it belongs to another user"},
        {"a relative path", 0700, 0, true, "it is not a full path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLoadedLibrary();
        presenter_.Clear();
        InstallLibrary(FAKE_WRAPPER_FILE);
        ASSERT_EQ(chmod(ProgramDir().c_str(), c.mode), 0);
        ASSERT_EQ(chown(ProgramDir().c_str(), c.owner == 0 ? geteuid() : c.owner, 0), 0);
        // From the parent folder the relative name does lead to the program folder. The refusal is
        // thus due to the form of the path and not to a folder that cannot be found.
        QDir::setCurrent(QString::fromStdString(fs::path(ProgramDir()).parent_path().string()));
        const std::string exePath =
            c.relative ? fs::path(ProgramDir()).filename().string() : ProgramDir();
        Register(exePath);

        EXPECT_EQ(SmartCheckForUpdates(0), 0);
        EXPECT_EQ(g_wrapperLoader.loaded, 0);
        EXPECT_EQ(g_wrapperLoader.module, nullptr);
        ASSERT_EQ(presenter_.messages().size(), 1u);
        EXPECT_EQ(presenter_.messages()[0].caption, "Corvane Loader");
        // The reason is looked for inside the message, so any advice that follows it does not
        // matter here.
        EXPECT_NE(presenter_.messages()[0].text.find("The program folder " + exePath +
                                                     " is not used: " + c.reason),
                  std::string::npos)
            << presenter_.messages()[0].text;
    }
    // Undoes the last case's changes, so that the closing check runs on a folder owned by this
    // account with mode 0755: others may read and enter it but not write.
    chown(ProgramDir().c_str(), geteuid(), 0);
    chmod(ProgramDir().c_str(), 0755);
    ForgetLoadedLibrary();
    presenter_.Clear();
    Register(ProgramDir());
    EXPECT_EQ(SmartCheckForUpdates(0), 2) << "a folder others may only read is fine";
}

TEST_F(LoaderTest, AFolderAboveOrALibraryOthersCouldChangeLoadsNothing) {
    struct Case {
        const char* what;
        const char* changed;  // "outer" (a folder above the program folder) or "library"
        mode_t mode;
        uid_t owner;
        const char* reason;  // after the changed entry's name; nullptr: it loads
    };
    // In a sticky folder such as /tmp, users cannot rename or remove entries that belong to
    // others, so a program folder below it cannot be replaced by them. That row expects a normal
    // load although everyone may write there.
    const Case cases[] = {
        {"a folder above writable by others", "outer", 0777, 0, "others may write to "},
        {"a folder above of another user", "outer", 0755, kOtherAccount, ""},
        {"a sticky folder above", "outer", 01777, 0, nullptr},
        {"a library writable by everyone", "library", 0666, 0, "others may write to "},
        {"a library writable by its group", "library", 0664, 0, "others may write to "},
        {"a library of another user", "library", 0755, kOtherAccount, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLoadedLibrary();
        presenter_.Clear();
        // Each case gets its own tree, named after the case, so a changed mode or owner does not
        // carry over to the next one.
        const std::string outer = ProgramDir() + "/" + c.what;
        const std::string folder =
            FolderWithLibrary(std::string(c.what) + "/inner", FAKE_WRAPPER_FILE);
        // One entry is altered and the rest keep mode 0755 and this account as owner, so a refusal
        // can come from that entry alone.
        const std::string changed =
            std::string(c.changed) == "outer" ? outer : folder + "/netwrapper.dll";
        ASSERT_EQ(chmod(changed.c_str(), c.mode), 0);
        ASSERT_EQ(chown(changed.c_str(), c.owner == 0 ? geteuid() : c.owner, 0), 0);
        Register(folder);

        if (c.reason == nullptr) {
            EXPECT_EQ(SmartCheckForUpdates(0), 2);
            EXPECT_TRUE(presenter_.messages().empty());
            continue;
        }
        EXPECT_EQ(SmartCheckForUpdates(0), 0);
        EXPECT_EQ(g_wrapperLoader.module, nullptr);
        ASSERT_EQ(presenter_.messages().size(), 1u);
        const std::string name =
            std::string(c.changed) == "outer" ? outer : std::string("its netwrapper.dll");
        // A reason with text is a prefix: "others may write to " plus "its netwrapper.dll" plus "
        // (chmod go-w)". An empty reason marks the ownership cases, which give "its netwrapper.dll
        // belongs to another user".
        const std::string why = c.reason[0] != '\0' ? c.reason + name + " (chmod go-w)"
                                                    : name + " belongs to another user";
        EXPECT_EQ(presenter_.messages()[0].text,
                  "The program folder " + folder + " is not used: " + why + ".");
    }
}

TEST_F(LoaderTest, ALinkOrAFifoAsTheLibraryLoadsNothing) {
    const std::string folder = FolderWithLibrary("planted", FAKE_WRAPPER_FILE);
    const std::string library = ProgramDir() + "/netwrapper.dll";
    struct Case {
        const char* what;
        void (*plant)(const std::string& target, const std::string& at);
        const char* reason;
    };
    // The link points at a library that would load from its own folder, so the link itself is what
    // gets refused. The FIFO has mode 0600, so its permissions are no ground for refusal, and a
    // plain blocking open for reading would hang on it, as it has no writer.
    const Case cases[] = {
        {"a link",
         [](const std::string& target, const std::string& at) { fs::create_symlink(target, at); },
         "its netwrapper.dll is a symbolic link"},
        {"a FIFO", [](const std::string&, const std::string& at) { mkfifo(at.c_str(), 0600); },
         "its netwrapper.dll is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLoadedLibrary();
        presenter_.Clear();
        // Clears the entry of the turn before, since neither a link nor a FIFO can be made over an
        // existing name. Removing a link leaves its target alone, and on the first turn there is
        // nothing to remove, which is no error.
        fs::remove(library);
        c.plant(folder + "/netwrapper.dll", library);
        Register(ProgramDir());
        EXPECT_EQ(SmartCheckForUpdates(0), 0);
        EXPECT_EQ(g_wrapperLoader.module, nullptr);
        ASSERT_EQ(presenter_.messages().size(), 1u);
        EXPECT_EQ(presenter_.messages()[0].text,
                  "The program folder " + ProgramDir() + " is not used: " + c.reason + ".");
    }
}

TEST_F(LoaderTest, AFolderSwappedAfterItsCheckStillLoadsTheCheckedFile) {
    // The two libraries differ in whether they export the entry point, so a symbol lookup at the
    // end tells which file was loaded.
    const std::string trusted = FolderWithLibrary("trusted", FAKE_WRAPPER_FILE);
    const std::string planted = FolderWithLibrary("planted", FAKE_WRAPPER_WITHOUT_ENTRY_FILE);
    ASSERT_EQ(chown(planted.c_str(), kOtherAccount, kOtherAccount), 0);
    ASSERT_EQ(chown((planted + "/netwrapper.dll").c_str(), kOtherAccount, kOtherAccount), 0);
    // The result holds an open descriptor of the library that passed the check. It refers to the
    // file itself, so it keeps leading there whatever happens to the path.
    const ProgramFolder checked = OpenProgramFolder(trusted);
    ASSERT_EQ(checked.refusal, "");
    ASSERT_TRUE(checked.library.valid());

    // The other account's folder now stands at the checked path, the checked one at its own.
    ASSERT_EQ(renameat2(AT_FDCWD, trusted.c_str(), AT_FDCWD, planted.c_str(), RENAME_EXCHANGE), 0);
    // Confirms that the exchange took effect: the same path now leads to the other account's
    // folder and is refused.
    EXPECT_EQ(OpenProgramFolder(trusted).refusal, "it belongs to another user");

    long errorCode = 0;
    void* module = LoadOpenLibrary(checked.library.get(), &errorCode);
    ASSERT_NE(module, nullptr) << errorCode;
    // The checked file moved along with its folder, so its mapping is now listed under the other
    // folder's name.
    EXPECT_EQ(MappedFileOf(module), planted + "/netwrapper.dll") << "where the checked file is now";
    EXPECT_NE(::dlsym(module, "_SmartCheckForUpdates"), nullptr) << "the planted file has none";
}

TEST_F(LoaderTest, ADescriptorNumberReusedAfterAnEarlierLoadLoadsTheNewFile) {
    // The same descriptor number, hence the same name under /proc/self/fd, for two files.
    constexpr int kNumber = 200;
    const ProgramFolder first =
        OpenProgramFolder(FolderWithLibrary("first", FAKE_WRAPPER_WITHOUT_ENTRY_FILE));
    // dup2 puts a copy of the descriptor at the chosen number and closes whatever was open there,
    // so the number must not be in use elsewhere in the process.
    ASSERT_EQ(dup2(first.library.get(), kNumber), kNumber);
    long errorCode = 0;
    void* firstModule = LoadOpenLibrary(kNumber, &errorCode);
    ASSERT_NE(firstModule, nullptr) << errorCode;
    // Makes sure the first library lacks the entry point; otherwise finding it in the second
    // handle would prove nothing.
    ASSERT_EQ(::dlsym(firstModule, "_SmartCheckForUpdates"), nullptr);

    const std::string second = FolderWithLibrary("second", FAKE_WRAPPER_FILE);
    const ProgramFolder checked = OpenProgramFolder(second);
    // The number now refers to the second file while the first library is still mapped. The
    // dynamic loader compares a requested name with those of libraries already loaded, so asking
    // for the same /proc/self/fd name again could hand back the first one.
    ASSERT_EQ(dup2(checked.library.get(), kNumber), kNumber);
    void* secondModule = LoadOpenLibrary(kNumber, &errorCode);
    // Closed before the assertions, which may leave the test early. The loaded library no longer
    // needs the descriptor once it is mapped.
    close(kNumber);
    ASSERT_NE(secondModule, nullptr) << errorCode;
    EXPECT_NE(secondModule, firstModule);
    EXPECT_EQ(MappedFileOf(secondModule), second + "/netwrapper.dll");
    EXPECT_NE(::dlsym(secondModule, "_SmartCheckForUpdates"), nullptr);
}

TEST_F(LoaderTest, ASettingsFileOthersCouldHaveWrittenNamesNoFolder) {
    // The library, its folder and the INI entry are all usable, so the load can fail on account of
    // the settings file alone.
    InstallLibrary(FAKE_WRAPPER_FILE);
    WriteIniExePath(ProgramDir());  // not taken instead either
    const std::string file = daybrook::testing::SettingsFilePath(settingsDir_.path().toStdString());
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        const char* reason;
    };
    // Mode 0620 lets the group write but not read, and is refused all the same: the write bit is
    // what counts. The last row has an ordinary mode, so its owner alone is the reason.
    const Case cases[] = {
        {"writable by others", 0666, 0, "others may write to it (chmod go-w)"},
        {"writable by its group", 0620, 0, "others may write to it (chmod go-w)"},
        {"of another user", 0644, kOtherAccount, "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLoadedLibrary();
        presenter_.Clear();
        Register(ProgramDir());
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        ASSERT_EQ(chown(file.c_str(), c.owner == 0 ? geteuid() : c.owner, 0), 0);

        char folder[kExePathSize];
        EXPECT_EQ(GetExePath(folder), 0);
        EXPECT_STREQ(folder, "");
        EXPECT_EQ(SmartCheckForUpdates(0), 0);
        EXPECT_EQ(g_wrapperLoader.module, nullptr);
        // Counted after both GetExePath and the forwarder have run: together they show one
        // message, not one each.
        ASSERT_EQ(presenter_.messages().size(), 1u);
        EXPECT_EQ(presenter_.messages()[0].caption, "Corvane Loader");
        EXPECT_EQ(presenter_.messages()[0].text,
                  "The settings file " + file + " is not used: " + c.reason + ".");
        // Gives the file back to this account before the next turn rewrites it. The mode needs no
        // such step, since every turn sets its own.
        ASSERT_EQ(chown(file.c_str(), geteuid(), 0), 0);
    }
}

TEST_F(LoaderTest, OnlyTheExactFileNameIsLoaded) {
    // Names a loader that adds "lib" and ".so" or searches sub-folders would also try.
    for (const char* other : {"libnetwrapper.dll.so", "netwrapper.dll.so", "libnetwrapper.dll"}) {
        // These are working copies of the fake library, so if one were picked up, the forwarder
        // would answer 2 instead of 0.
        fs::copy_file(FAKE_WRAPPER_FILE, ProgramDir() + "/" + other);
    }
    fs::create_directory(ProgramDir() + "/lib");
    fs::copy_file(FAKE_WRAPPER_FILE, ProgramDir() + "/lib/netwrapper.dll");
    Register(ProgramDir());
    QDir::setCurrent(QString::fromStdString(ProgramDir()));
    EXPECT_EQ(SmartCheckForUpdates(0), 0);
    EXPECT_EQ(g_wrapperLoader.loaded, 0);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_NE(presenter_.messages()[0].text.find("Error Code = 2"), std::string::npos);
}

TEST_F(LoaderTest, TheMessageIsOwnedByTheActiveWindow) {
    Register(ProgramDir());
    // A made-up handle that the test compares but does not use as a window.
    auto* active = reinterpret_cast<HWND>(0x1234);
    presenter_.SetActiveWindow(active);
    EXPECT_EQ(LoadWrapperLibrary(), 0);
    ASSERT_EQ(presenter_.owners().size(), 1u);
    EXPECT_EQ(presenter_.owners()[0], active);
}

// Run by the second registration of this test, whose LD_LIBRARY_PATH holds a netwrapper.dll.
TEST_F(LoaderTest, BareNameFallsBackToTheSystemSearch) {
    // The ordinary registration does not set this variable, so the test is skipped there instead
    // of failing for want of a library to find.
    const char* searchDir = std::getenv("DAYBROOK_WRAPPER_SEARCH_DIR");
    if (searchDir == nullptr) {
        GTEST_SKIP() << "needs the library on the system's search path";
    }
    Register(ProgramDir());  // the folder lacks the library: the first load fails
    EXPECT_EQ(SmartCheckForUpdates(0), 2);
    // Just the file name is compared, because the folder depends on the search path the test was
    // started with.
    EXPECT_EQ(fs::path(LoadedFile()).filename(), "netwrapper.dll");
    EXPECT_EQ(LoadDirectory(), ProgramDir()) << "the working directory was the program folder";
    EXPECT_EQ(QDir::currentPath(), startDirectory_);
    // The failed first load goes unreported when the second one succeeds.
    EXPECT_TRUE(presenter_.messages().empty());
}

}  // namespace
