// Tests of the main window's Generate Report and options commands with a real practice: the
// exclusive-use probe against a real holding process, the completion message, the viewer
// launch with its fallback, and the session that every command ends.
#include <QProcess>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "app/program_seams.h"
#include "app/report_viewer.h"
#include "app_suite.h"
#include "corvane/audit.h"
#include "corvane/launcher.h"
#include "db/db_layer.h"
#include "qlmdb/faults.h"
#include "report/report_options.h"
#include "tests/support/child_process.h"

using daybrook::testing::AppSuite;
using daybrook::testing::BinFolder;
using daybrook::testing::ReadFile;
namespace fs = std::filesystem;

namespace {

// Options over the fixture's first days, as the dialog would store them.
ReportOptions FixtureOptions(const std::string& outputPath, bool autoLaunch) {
    // Starting from the defaults gives every field not set below a valid value.
    ReportOptions options = DefaultReportOptions();
    options.dateKind = DateKind::Entry;
    options.fromDate = QLM_DateIn(2024, 3, 1);
    options.toDate = QLM_DateIn(2024, 3, 4);
    std::strcpy(options.fromProvider, kAllProviders);
    std::strcpy(options.toProvider, kAllProviders);
    options.recordKind = RecordKind::All;
    options.autoLaunch = autoLaunch ? 1 : 0;
    // The copy stops one byte short of the field's end, so a longer path is cut.
    std::strncpy(options.outputPath, outputPath.c_str(), sizeof options.outputPath - 1);
    return options;
}

// A stand-in viewer: writes its arguments, one per line, to the file record.
std::string WriteViewer(const std::string& folder, const std::string& name,
                        const std::string& record) {
    const std::string path = folder + "/" + name;
    // The record is written under another name and moved into place, so a test that waits for it
    // to exist never reads half of it. With one line per argument, a path split at a blank would
    // show as two lines.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".tmp'\nmv '"
                        << record << ".tmp' '" << record << "'\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

}  // namespace

// Each test sends the window a command and judges it by what is left behind: the recorded
// messages, the output file, the audit trail and the session number. The count of options dialogs
// shows how far a command got, since the exclusive-use probe comes before the dialog and the
// confirmation after it.
class GenerateReportTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        suite_ = std::make_unique<AppSuite>();
        window_ = std::make_unique<MainWindow>();
        SetProgressSink(window_.get());
        // Joined without a separator: the export folder must come back with its closing slash.
        outputPath_ = suite_->ExportFolder() + "tallyrun.txt";
        optionsCalls_ = 0;
        UseOptions(FixtureOptions(outputPath_, false));
    }
    // Runs after a failed test too, so a fault injected there cannot reach the next one. The
    // window goes before the suite whose folder and settings it worked with.
    void cleanup() {
        qlmdb::faults::Reset();
        window_.reset();
        suite_.reset();
    }

    void aCompletedReportSaysSoAndEndsTheSession() {
        window_->Command(1001);
        const auto& messages = suite_->presenter().messages();
        QCOMPARE(messages.size(), size_t{2});  // the run's confirmation, then ours
        QCOMPARE(messages[1].text, std::string("Report Complete!"));
        QCOMPARE(messages[1].caption, std::string("Procedure Log Report"));
        QCOMPARE(messages[1].style, 0x40u);
        QCOMPARE(suite_->presenter().owners()[1], window_->Handle());
        QVERIFY(!ReadFile(outputPath_).empty());
        // Session 0 means that none is open; the tests of command 1001 check it on the failing
        // paths as well.
        QCOMPARE(dbLayer.session, uint16_t{0});
        QCOMPARE(corvane::ReadAuditTrail().size(), size_t{2});  // the run's start and end
    }

    void cancelledOptionsShowNothingAndEndTheSession() {
        // Replaces the dialog that init installed with one that answers 0, a cancel. The empty
        // message list then shows that the run's confirmation is asked only after the options are
        // accepted.
        InstallOptionsDialog([this](HWND) {
            ++optionsCalls_;
            return 0;
        });
        window_->Command(1001);
        QCOMPARE(optionsCalls_, 1);
        QVERIFY(suite_->presenter().messages().empty());
        QVERIFY(!fs::exists(outputPath_));
        QCOMPARE(dbLayer.session, uint16_t{0});
    }

    void aCancelledConfirmationWritesNothing() {
        // Answers the run's confirmation, the first message shown. The options have been accepted
        // by then, hence one dialog call, but neither the file nor an audit entry has been
        // started.
        suite_->presenter().QueueShowAnswer(QLM_IDCANCEL);
        window_->Command(1001);
        QCOMPARE(optionsCalls_, 1);
        const auto& messages = suite_->presenter().messages();
        QCOMPARE(messages.size(), size_t{1});
        QCOMPARE(messages[0].text, std::string("Run Daybrook?"));
        QCOMPARE(messages[0].caption, std::string("Daybrook"));
        QCOMPARE(messages[0].style, unsigned{QLM_MB_OKCANCEL});
        QCOMPARE(suite_->presenter().owners()[0], window_->Handle());
        QVERIFY(!fs::exists(outputPath_));
        QCOMPARE(dbLayer.session, uint16_t{0});
        QVERIFY(corvane::ReadAuditTrail().empty());
    }

    // Both ways of finishing are tried, since each has its own sign of success that must not
    // appear after a stop.
    void aWalkTheDatabaseStoppedIsNoCompletedReport_data() {
        QTest::addColumn<bool>("autoLaunch");
        QTest::newRow("say complete") << false;
        QTest::newRow("open the file") << true;
    }
    void aWalkTheDatabaseStoppedIsNoCompletedReport() {
        QFETCH(bool, autoLaunch);
        // A path that does not exist makes any attempt to launch a viewer visible as a message.
        const std::string missing = suite_->home() + "/not-installed";
        suite_->WriteProfile("[GENERAL]\nSpreadsheet=" + missing + "\nWordProcessor=" + missing +
                             "\n");
        UseOptions(FixtureOptions(outputPath_, autoLaunch));
        // Injected after the suite has loaded its practice, so that only the report's own walk
        // meets the fault.
        qlmdb::faults::Inject(qlmdb::faults::Call::NextRecInSet, XRB_STORAGE, 1, 2);
        window_->Command(1001);
        // The confirmation, then the stop: no completion, no viewer (neither can start, so
        // a launch would have said "Cannot Execute Excel or Word!").
        const auto& messages = suite_->presenter().messages();
        QCOMPARE(messages.size(), size_t{2});
        // Drops the four characters of ".txt": tallyrun.txt becomes tallyrun.stopped.txt in the
        // same folder.
        const std::string stopped =
            outputPath_.substr(0, outputPath_.size() - 4) + ".stopped.txt";
        QCOMPARE(messages[1].text,
                 "The report stopped on 03/01/2024: database error 207.\nThe rows read until "
                 "then are in [" + stopped + "], with its totals; [" + outputPath_ +
                     "] was not replaced.");
        // The partial file still carries its totals, here for the three records read before the
        // stop.
        QVERIFY(ReadFile(stopped).find("Procedure Log Records Read = [3]") != std::string::npos);
        QVERIFY(!fs::exists(outputPath_));
        QCOMPARE(dbLayer.session, uint16_t{0});
    }

    // Another module locks a patient; its "Record in Use" prompts are cancelled.
    void recordsNotReadInFullAreToldBeforeTheReportIsCalledComplete() {
        // The lock is held by a separate process for as long as this object lives.
        daybrook::testing::BackgroundProcess lock(
            {BinFolder() + "/daybrook-db", "lock", suite_->DataFolder(), "Patient", "patientId=2"});
        // Waiting for the first line keeps the report from starting before the other process has
        // reported.
        QVERIFY(!lock.ReadLine().empty());
        window_->Command(1001);
        const auto& messages = suite_->presenter().messages();
        // At least the confirmation, one lock prompt, the count and the completion; the number of
        // prompts is left open.
        QVERIFY(messages.size() >= 4);
        QCOMPARE(messages[1].source, corvane::MessageSource::LockRetry);
        const std::string counted = messages[messages.size() - 2].text;
        QCOMPARE(counted.rfind("Records not read in full: ", 0), size_t{0});
        // The prefix is 26 characters long, so the digits start there and end at the line break:
        // "Records not read in full: 2\n" gives "2".
        const std::string count = counted.substr(26, counted.find('\n') - 26);
        QVERIFY(std::stoi(count) > 0);
        QCOMPARE(messages.back().text, std::string("Report Complete!"));
        const auto trail = corvane::ReadAuditTrail();
        // The last audit entry is the run's end, and it must carry the same count as the message.
        QCOMPARE(trail.back().Field("outcome"), "written; records not read in full: " + count);
    }

    void aMissingDatabaseEndsTheCommandBeforeTheProbe() {
        // The folder goes after init has loaded it, so the command fails at finding the database
        // and never reaches the options.
        fs::remove_all(suite_->DataFolder());
        window_->Command(1001);
        QCOMPARE(optionsCalls_, 0);
        QCOMPARE(suite_->presenter().messages().size(), size_t{1});
        QCOMPARE(suite_->presenter().messages()[0].source, corvane::MessageSource::DbFind);
        QVERIFY(!fs::exists(outputPath_));
    }

    void anUnopenableHoldFileIsNamedNotAnotherModule() {
        // Makes the probe fail for a reason other than a holder, which must get its own message
        // instead of blaming an active module.
        qlmdb::faults::Inject(qlmdb::faults::Call::SetAccessMode, XRB_STORAGE, 1);
        window_->Command(1001);
        qlmdb::faults::Reset();
        QCOMPARE(optionsCalls_, 0);
        QCOMPARE(suite_->presenter().messages().size(), size_t{1});
        const corvane::Message& stop = suite_->presenter().messages()[0];
        QCOMPARE(stop.text, std::string("The practice database's hold file (hold.lck in the data "
                                        "folder) cannot be opened,\n\"Daybrook\" cannot run."));
        QCOMPARE(stop.style, 0x10u);
        QCOMPARE(dbLayer.session, uint16_t{0});
    }

    void anotherModuleHoldingTheDatabaseStopsTheReport() {
        // A real second process is needed, as the probe is about use of the database by others.
        QProcess holder;
        holder.start(QString::fromStdString(BinFolder() + "/daybrook-db"),
                     {"hold", QString::fromStdString(suite_->DataFolder())});
        QVERIFY(holder.waitForStarted());
        QByteArray said;
        // Output can arrive in pieces, so it is gathered until "Holding" appears. The wait also
        // ends when the holder exits, and the next check then fails at once instead of after ten
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("Holding") ||
                                     holder.state() != QProcess::Running,
                                 10000);
        QCOMPARE(holder.state(), QProcess::Running);

        window_->Command(1001);
        QCOMPARE(optionsCalls_, 0);
        QCOMPARE(suite_->presenter().messages().size(), size_t{1});
        const corvane::Message& stop = suite_->presenter().messages()[0];
        QCOMPARE(stop.text,
                 std::string("A Corvane module is still active,\n\"Daybrook\" cannot run."));
        QCOMPARE(stop.caption, std::string("Daybrook"));
        QCOMPARE(stop.style, 0x10u);
        QCOMPARE(suite_->presenter().owners()[0], window_->Handle());
        QCOMPARE(dbLayer.session, uint16_t{0});
        QVERIFY(!fs::exists(outputPath_));

        holder.terminate();
        // The hold must be gone before the second try, which shows that the refused command left
        // nothing behind that would block a later one.
        QVERIFY(holder.waitForFinished(10000));
        suite_->presenter().Clear();
        window_->Command(1001);
        QCOMPARE(optionsCalls_, 1);
        QCOMPARE(suite_->presenter().messages().back().text, std::string("Report Complete!"));
    }

    // The spreadsheet is the first choice and the word processor the fallback, so the rows take
    // them away one after the other.
    void theFileOpensInTheSpreadsheetOrTheWordProcessor_data() {
        QTest::addColumn<bool>("spreadsheet");
        QTest::addColumn<bool>("wordProcessor");
        QTest::newRow("spreadsheet") << true << true;
        QTest::newRow("word processor when the spreadsheet is missing") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void theFileOpensInTheSpreadsheetOrTheWordProcessor() {
        QFETCH(bool, spreadsheet);
        QFETCH(bool, wordProcessor);
        const std::string bin = suite_->home() + "/viewers";
        fs::create_directories(bin);
        const std::string sheetRecord = suite_->home() + "/spreadsheet.args";
        const std::string wordRecord = suite_->home() + "/word.args";
        const std::string missing = bin + "/not-installed";
        suite_->WriteProfile(
            "[GENERAL]\nSpreadsheet=" +
            (spreadsheet ? WriteViewer(bin, "sheet", sheetRecord) : missing) + "\nWordProcessor=" +
            (wordProcessor ? WriteViewer(bin, "word", wordRecord) : missing) + "\n");
        // Replaces the options from init, which do not launch a viewer.
        UseOptions(FixtureOptions(outputPath_, true));

        window_->Command(1001);

        const auto& messages = suite_->presenter().messages();
        if (spreadsheet || wordProcessor) {
            const std::string record = spreadsheet ? sheetRecord : wordRecord;
            // The viewer runs as its own process and may write its record after the command has
            // returned.
            QTRY_VERIFY_WITH_TIMEOUT(fs::exists(record), 10000);
            // Exactly one line: the viewer got the path as its single argument.
            QCOMPARE(ReadFile(record), outputPath_ + "\n");
            QCOMPARE(messages.size(), size_t{1});  // only the confirmation
        } else {
            QCOMPARE(messages.size(), size_t{2});
            QCOMPARE(messages[1].text, std::string("Cannot Execute Excel or Word!"));
            QCOMPARE(messages[1].caption, std::string("Daybrook"));
            QCOMPARE(messages[1].style, 0u);
        }
        // When the spreadsheet started, the word processor must not have been started as well.
        QVERIFY(!spreadsheet || !fs::exists(wordRecord));
        QVERIFY(fs::exists(outputPath_));
        QCOMPARE(dbLayer.session, uint16_t{0});
    }

    void command1002OpensTheOptionsDialogWithoutTheDatabase() {
        HWND owner = nullptr;
        // Starts at 1 so that the 0 checked below can only come from the dialog having run and
        // seen no session.
        uint16_t sessionSeen = 1;
        // The captured locals outlive the command, and the suite's destructor removes this dialog
        // before the next test.
        InstallOptionsDialog([&](HWND window) {
            owner = window;
            sessionSeen = dbLayer.session;
            return 1;
        });
        window_->Command(1002);
        QCOMPARE(owner, window_->Handle());
        QCOMPARE(sessionSeen, uint16_t{0});
        QVERIFY(suite_->presenter().messages().empty());
    }

  private:
    // Installs a dialog that stores these options and answers 1, accepted. They are captured by
    // value because callers pass temporaries, while the dialog runs later, inside Command.
    void UseOptions(const ReportOptions& options) {
        InstallOptionsDialog([this, options](HWND) {
            ++optionsCalls_;
            g_reportOptions = options;
            return 1;
        });
    }

    // Declared before the window, so the suite would outlive it even without cleanup.
    std::unique_ptr<AppSuite> suite_;
    std::unique_ptr<MainWindow> window_;
    std::string outputPath_;
    int optionsCalls_ = 0;
};

// The viewer's command line keeps any path one argument, whatever it holds.
class ViewerCommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row pairs a path with its exact command line. Backslashes are special only in front of
    // a quote, be it one in the path or the closing one.
    void quotesThePathAsOneArgument_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "/home/a/export/tallyrun.txt"
                               << "excel.exe \"/home/a/export/tallyrun.txt\"";
        QTest::newRow("blanks") << "/home/a b/t r.txt"
                                << "excel.exe \"/home/a b/t r.txt\"";
        // Each inner quote gets a backslash; otherwise the argument would end at a and --evil
        // would become one of its own.
        QTest::newRow("quote") << "/x/a\" --evil \"b"
                               << "excel.exe \"/x/a\\\" --evil \\\"b\"";
        // The last backslash is doubled, or it would escape the closing quote.
        QTest::newRow("trailing backslash") << "/x/a\\"
                                            << "excel.exe \"/x/a\\\\\"";
        // One backslash and a quote become three backslashes and a quote: two for the backslash,
        // one to escape the quote.
        QTest::newRow("backslash before quote") << "/x/a\\\"b"
                                                << "excel.exe \"/x/a\\\\\\\"b\"";
        // No quote follows these, so even two in a row stay as they are.
        QTest::newRow("inner backslashes") << "/x/a\\b\\\\c"
                                           << "excel.exe \"/x/a\\b\\\\c\"";
    }
    void quotesThePathAsOneArgument() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        const std::string pathText = path.toStdString();
        const std::string built = ViewerCommandLine("excel.exe", pathText.c_str());
        QCOMPARE(QString::fromStdString(built), line);
        // Splitting the line again must give back the program and the unchanged path, so the
        // quoting agrees with the suite's own launcher and not just with the table.
        const auto argv = corvane::SplitCommandLine(built);
        QVERIFY(argv.has_value());
        QCOMPARE(argv->size(), size_t{2});
        QCOMPARE(QString::fromStdString((*argv)[1]), path);
    }
};

int main(int argc, char* argv[]) {
    // Must exist before the tests create a window.
    QApplication application(argc, argv);
    GenerateReportTest generate;
    ViewerCommandLineTest viewer;
    // The single | runs both test classes even when one fails, and the result is 0 only when both
    // return 0.
    return QTest::qExec(&generate, argc, argv) | QTest::qExec(&viewer, argc, argv);
}
#include "generate_report_test.moc"
