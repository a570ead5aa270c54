// Tests of the resource list control's fill over a real practice database: the filters,
// the all row, the column layouts and row texts, read errors, and freeing the row data.
#include <QTreeWidget>
#include <QtTest>
#include <cstring>

#include "dialogs/dialog_builder.h"
#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "lbrsc/resource_record.h"
#include "lbrsc/rsc_row_blocks.h"
#include "qlmdb/faults.h"
#include "qt_window.h"
#include "test_practice.h"

using daybrook::testing::pickers::Resource;
using daybrook::testing::pickers::TestPractice;

namespace {

// Two active providers (primary with a ten-character idNumber, secondary with nine), an
// inactive provider and one marked 2, three staff members and two operatories.
std::vector<Resource> MixedPractice() {
    // Classes 0 and 1 occur in all three kinds, so the class filter can be seen to cut across
    // them. The idNumbers of nine and eleven characters stand on either side of the ten that the
    // filter asks for. Ids are in the order the list is expected to show: by kind, then by id.
    return {
        {.kind = 1,
         .id = "P1",
         .lastName = "Adams",
         .firstName = "Ann",
         .middleInitial = "B",
         .providerClass = 0,
         .idNumber = "1234567890"},
        {.kind = 1,
         .id = "P2",
         .lastName = "Baker",
         .firstName = "Bob",
         .providerClass = 1,
         .idNumber = "123456789"},
        {.kind = 1,
         .id = "PX",
         .lastName = "Cole",
         .providerClass = 0,
         .idNumber = "12345678901",
         .inactive = 1},
        {.kind = 1, .id = "PY", .lastName = "Dunn", .providerClass = 1, .inactive = 2},
        {.kind = 2, .id = "S1", .lastName = "Evans", .providerClass = 0, .idNumber = "0000000001"},
        {.kind = 2, .id = "S2", .lastName = "Ford", .providerClass = 1},
        {.kind = 2, .id = "S3", .lastName = "Gray", .providerClass = 0},
        {.kind = 3, .id = "OP1", .title = "Front Room", .providerClass = 0},
        {.kind = 3, .id = "OP2", .title = "Back Room", .providerClass = 1},
    };
}

QStringList ColumnTexts(QTreeWidget& tree, int column) {
    QStringList texts;
    for (int row = 0; row < tree.topLevelItemCount(); ++row) {
        texts << tree.topLevelItem(row)->text(column);
    }
    return texts;
}

// A width given for the desktop's dialog font (6 pixels per base unit), scaled to the
// list's font as the dialogs scale their units.
int ScaledWidth(const QTreeWidget& tree, int width) {
    // At 6 pixels per base unit a width of 50 stays 50; at 12 it becomes 100, and at 7 it is
    // 58.33, rounded to 58.
    return qRound(static_cast<double>(width) * BaseUnitsOf(tree.font()).x / 6);
}

QStringList HeaderTexts(QTreeWidget& tree) {
    QStringList texts;
    for (int c = 0; c < tree.columnCount(); ++c) {
        texts << tree.headerItem()->text(c);
    }
    return texts;
}

}  // namespace

// Fills a real tree from a real practice database and checks the rows, the columns, the return
// value, the messages and the memory behind the rows. Every test function gets a new practice,
// presenter and list, and sets only the fields of info_ it needs before calling
// QLM_RscFillListCtrl. Its second argument is 1 for a first fill, which sets up the columns, and 0
// for a refill. Each row owns a block that must be freed through the list before the tree goes.
class LbrscFillTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        practice_ = std::make_unique<TestPractice>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        tree_ = std::make_unique<QTreeWidget>();
        ListControl::Prepare(tree_.get());
        info_ = RscListInfo{};
        info_.hwndOwner = WindowFromWidget(tree_.get());
        info_.hwndList = WindowFromWidget(tree_.get());
        // 255 lets both classes through; 0 and 1 keep only the primary or the secondary class.
        info_.classFilter = 255;
    }
    void cleanup() {
        // Must come before the tree is destroyed, since the blocks to free are reached through its
        // rows.
        DeleteListControlData(info_.hwndList);
        // A leak check for every test: whatever a test filled, no row block may be left at this
        // point.
        QCOMPARE(RscRowBlocksInUse(), std::int64_t{0});
        // Faults are held outside this object, so without the reset they could reach the next
        // test.
        qlmdb::faults::Reset();
        tree_.reset();
        presenter_.reset();
        practice_.reset();
    }

    void fillsWhatTheFiltersLet_data() {
        QTest::addColumn<quint32>("providers");
        QTest::addColumn<quint32>("staff");
        QTest::addColumn<quint32>("operatories");
        QTest::addColumn<quint32>("inactive");
        QTest::addColumn<quint32>("tenChar");
        QTest::addColumn<int>("classFilter");
        QTest::addColumn<quint32>("allRow");
        QTest::addColumn<QStringList>("ids");
        // Without the inactive flag both marks are hidden: PX (1) and PY (2) are missing.
        QTest::newRow("providers with the all row")
            << 1u << 0u << 0u << 0u << 0u << 255 << 1u << QStringList{"<ALL>", "P1", "P2"};
        QTest::newRow("2 providers and 3 staff")
            << 1u << 1u << 0u << 0u << 0u << 255 << 0u << QStringList{"P1", "P2", "S1", "S2", "S3"};
        QTest::newRow("inactive listed on request")
            << 1u << 0u << 0u << 1u << 0u << 255 << 0u << QStringList{"P1", "P2", "PX", "PY"};
        // Exactly ten characters are needed: P2 with nine and PX with eleven drop out, as do the
        // records without an idNumber.
        QTest::newRow("ten-character idNumber only")
            << 1u << 1u << 0u << 1u << 1u << 255 << 0u << QStringList{"P1", "S1"};
        // The value 2 matches no provider or staff member, whatever their idNumber, while
        // operatories are not put to this test at all.
        QTest::newRow("tenCharIdOnly 2 keeps only operatories")
            << 1u << 1u << 1u << 0u << 2u << 255 << 0u << QStringList{"OP1", "OP2"};
        // PX is of the primary class too but stays out because inactive records are not asked for.
        QTest::newRow("primary class across kinds")
            << 1u << 1u << 1u << 0u << 0u << 0 << 0u << QStringList{"P1", "S1", "S3", "OP1"};
        // S2 has the class as well, but staff are not listed in this row.
        QTest::newRow("secondary class")
            << 1u << 0u << 1u << 1u << 0u << 1 << 0u << QStringList{"P2", "PY", "OP2"};
    }
    void fillsWhatTheFiltersLet() {
        QFETCH(quint32, providers);
        QFETCH(quint32, staff);
        QFETCH(quint32, operatories);
        QFETCH(quint32, inactive);
        QFETCH(quint32, tenChar);
        QFETCH(int, classFilter);
        QFETCH(quint32, allRow);
        QFETCH(QStringList, ids);
        practice_->AddResources(MixedPractice());
        info_.listProviders = providers;
        info_.listStaff = staff;
        info_.listOperatories = operatories;
        info_.listInactive = inactive;
        info_.tenCharIdOnly = tenChar;
        info_.classFilter = static_cast<uint8_t>(classFilter);
        info_.addAllRow = allRow;

        const int32_t added = QLM_RscFillListCtrl(&info_, 1);

        QCOMPARE(ColumnTexts(*tree_, 0), ids);
        // The all row is not counted: three rows with "<ALL>" on top give a return value of 2.
        QCOMPARE(added, static_cast<int32_t>(ids.size()) - (allRow ? 1 : 0));
        QVERIFY(presenter_->messages().empty());
        // Every row carries a copy of its own record; the all row a zero block with "<ALL".
        ListControl list(tree_.get());
        for (int row = 0; row < list.ItemCount(); ++row) {
            // The item data is the address of the row's block, read here as a resource record.
            const ResourceRecord record(reinterpret_cast<const void*>(list.GetItemData(row)));
            // The record's id holds four characters, so the five of "<ALL>" are cut to "<ALL" in
            // the block while the cell shows them in full.
            QCOMPARE(QString::fromLatin1(record.id().data(), record.id().size()),
                     ids[row] == "<ALL>" ? QString("<ALL") : ids[row]);
            if (ids[row] == "<ALL>") {
                QCOMPARE(record.kind(), uint8_t{0});
                QCOMPARE(record.providerClass(), uint8_t{0});
            }
        }
    }

    void emptyTableGivesOnlyTheAllRow() {
        info_.listProviders = 1;
        info_.addAllRow = 1;
        // A table without records is not a read error: the fill returns 0 and not -1, and no
        // message appears.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 0);
        QCOMPARE(ColumnTexts(*tree_, 0), QStringList{"<ALL>"});
        QCOMPARE(ColumnTexts(*tree_, 1), QStringList{""});
        QVERIFY(presenter_->messages().empty());
    }

    void layoutsAndRowTexts_data() {
        QTest::addColumn<quint32>("operatories");
        QTest::addColumn<quint32>("feeSchedule");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("status") << 0u << 0u << QStringList{"ID", "Name", "Status"}
                                << QList<int>{50, 185, 64};
        // This layout has two columns instead of three, so the header comparison also proves that
        // no status column is left over.
        QTest::newRow("operatories")
            << 1u << 0u << QStringList{"ID", "Operatory Title"} << QList<int>{37, 263};
        QTest::newRow("operatories not exactly 1")
            << 2u << 0u << QStringList{"ID", "Name", "Status"} << QList<int>{50, 185, 64};
        QTest::newRow("fee schedules")
            << 0u << 1u << QStringList{"ID", "Name", "Fee Sched"} << QList<int>{50, 185, 64};
    }
    void layoutsAndRowTexts() {
        QFETCH(quint32, operatories);
        QFETCH(quint32, feeSchedule);
        QFETCH(QStringList, headers);
        QFETCH(QList<int>, widths);
        info_.listOperatories = operatories;
        info_.showFeeSchedule = feeSchedule;
        // No records are needed: the columns are set up even when the fill adds no row.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 0);
        QCOMPARE(HeaderTexts(*tree_), headers);
        for (int c = 0; c < widths.size(); ++c) {
            QCOMPARE(tree_->columnWidth(c), ScaledWidth(*tree_, widths[c]));
        }
    }

    void widthsFromTheInfo() {
        info_.listProviders = 1;
        info_.idColumnWidth = 70;
        // A negative width is not used; the name column falls back to its default of 185, while
        // the other two take 70 and 90.
        info_.nameColumnWidth = -5;
        info_.statusColumnWidth = 90;
        QLM_RscFillListCtrl(&info_, 1);
        QCOMPARE(tree_->columnWidth(0), ScaledWidth(*tree_, 70));
        QCOMPARE(tree_->columnWidth(1), ScaledWidth(*tree_, 185));
        QCOMPARE(tree_->columnWidth(2), ScaledWidth(*tree_, 90));
    }

    void statusAndNameTexts() {
        practice_->AddResources(MixedPractice());
        // P3 has a class that is neither primary nor secondary and gets a single space as its
        // status. LONGX has five characters, of which the id keeps four, and as "LONG" it comes
        // before P1.
        practice_->AddResources({{.kind = 1, .id = "P3", .lastName = "Hall", .providerClass = 7},
                                 {.kind = 1, .id = "LONGX", .lastName = "Ives"}});
        info_.listProviders = 1;
        info_.listStaff = 1;
        info_.listOperatories = 3;  // operatories listed, but not the operatory layout
        info_.listInactive = 1;
        // Nine records of the mixed practice plus these two; with the inactive flag set nothing is
        // held back.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 11);
        QCOMPARE(ColumnTexts(*tree_, 0), (QStringList{"LONG", "P1", "P2", "P3", "PX", "PY", "S1",
                                                      "S2", "S3", "OP1", "OP2"}));
        // The comma appears only with a first name: "Adams, Ann B" but "Cole". Operatories show
        // their title in this column.
        QCOMPARE(ColumnTexts(*tree_, 1),
                 (QStringList{"Ives", "Adams, Ann B", "Baker, Bob", "Hall", "Cole", "Dunn", "Evans",
                              "Ford", "Gray", "Front Room", "Back Room"}));
        // Inactive 2 is listed with its class; operatory rows have no status.
        QCOMPARE(ColumnTexts(*tree_, 2),
                 (QStringList{"Primary", "Primary", "Secondary", " ", "Inactive", "Secondary",
                              "Staff", "Staff", "Staff", "", ""}));
    }

    void windows1252TextsShowAsTheirLetters() {
        // The bytes lie between 0x80 and 0x9F, where Windows-1252 has letters and signs but
        // Latin-1 has control characters. Decoding them as Latin-1 would therefore fail here,
        // though it would pass for most accented letters.
        practice_->AddResources({{.kind = 1,
                                  .id = "\x8a\x80",
                                  .lastName = "\x8aimek",
                                  .firstName = "\x8c\x92\x93\x94"}});
        info_.listProviders = 1;
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 1);
        QCOMPARE(tree_->topLevelItem(0)->text(0), QString::fromUtf8("Š€"));
        QCOMPARE(tree_->topLevelItem(0)->text(1), QString::fromUtf8("Šimek, Œ’“”"));
        // The row's text reads back as the stored bytes.
        char id[5] = {};
        // Room for the four characters of an id and the terminator. The text has to be encoded
        // back from the list's Unicode, so this checks the opposite direction as well.
        ListControl(tree_.get()).GetItemText(0, 0, id, sizeof id);
        QCOMPARE(QByteArray(id), QByteArray("\x8a\x80"));
    }

    void refillKeepsColumnsAndFirstFillClearsRows() {
        practice_->AddResources(MixedPractice());
        info_.listProviders = 1;
        info_.addAllRow = 1;
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 2);
        // Frees the blocks and removes the rows, which a refill expects to have been done: it
        // brings new rows but leaves the columns as they are.
        DeleteListControlData(info_.hwndList);
        QCOMPARE(tree_->topLevelItemCount(), 0);
        info_.showFeeSchedule = 1;  // a refill does not touch the columns
        QCOMPARE(QLM_RscFillListCtrl(&info_, 0), 2);
        // Still "Status" and not "Fee Sched", although the flag was set before the refill.
        QCOMPARE(HeaderTexts(*tree_), (QStringList{"ID", "Name", "Status"}));
        QCOMPARE(ColumnTexts(*tree_, 0), (QStringList{"<ALL>", "P1", "P2"}));

        // A first fill drops the rows it finds without freeing their data.
        ListControl list(tree_.get());
        std::vector<void*> orphans;
        // Keeps the block addresses, because after the next fill no row leads to them any more.
        for (int row = 0; row < list.ItemCount(); ++row) {
            orphans.push_back(reinterpret_cast<void*>(list.GetItemData(row)));
        }
        info_.addAllRow = 0;
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 2);
        QCOMPARE(ColumnTexts(*tree_, 0), (QStringList{"P1", "P2"}));
        for (void* block : orphans) {
            // Reads from the old block after the fill: a nonzero byte shows that its contents are
            // still there.
            QCOMPARE(static_cast<const char*>(block)[1] != 0, true);
            // Freed by hand, as DeleteListControlData now sees only the new rows and cleanup
            // requires a count of zero.
            FreeRscRowBlock(block);
        }
    }

    void readErrorsAreReportedAndTheWalkGoesOn() {
        practice_->AddResources(MixedPractice());
        info_.listProviders = 1;
        info_.listStaff = 1;
        info_.listOperatories = 1;
        info_.addAllRow = 1;
        // Providers: the second move fails; staff: the set cannot start; operatories read.
        qlmdb::faults::Inject(qlmdb::faults::Call::NextRecInSet, 5, 1, 1);
        // One start passes and the next fails, once. The providers' set therefore opens, the staff
        // set does not, and the operatories' set opens again.
        qlmdb::faults::Inject(qlmdb::faults::Call::StartSet, 9, 1, 1);

        // The result is -1 even though rows were added, so a caller cannot take it to mean an
        // empty list.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), -1);

        // P1 came with the start and P2 with the first move, and both stay after the second move
        // fails. No staff appear, and the operatories still follow.
        QCOMPARE(ColumnTexts(*tree_, 0), (QStringList{"<ALL>", "P1", "P2", "OP1", "OP2"}));
        QCOMPARE(presenter_->messages().size(), size_t{2});
        for (const corvane::Message& message : presenter_->messages()) {
            QCOMPARE(message.number, 3017);
            QCOMPARE(message.kind, 6);
        }
        // The messages come in the order of the failures, and each carries the error number
        // injected for its call.
        QCOMPARE(presenter_->messages()[0].value1, 5L);
        QCOMPARE(presenter_->messages()[1].value1, 9L);
        QCOMPARE(presenter_->owners()[0], info_.hwndOwner);
    }

    void unopenedDatabaseLeavesTheListAlone() {
        practice_->AddResources(MixedPractice());
        info_.listProviders = 1;
        // Gives the list rows to lose: a first fill normally clears them, so the failures below
        // must strike before that step.
        QLM_RscFillListCtrl(&info_, 1);
        const QStringList before = ColumnTexts(*tree_, 0);
        qlmdb::faults::Inject(qlmdb::faults::Call::OpenFile, 14);
        // Asks for a first fill and still expects the old rows, so the file has to be open before
        // the list is touched.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), -1);
        qlmdb::faults::Inject(qlmdb::faults::Call::StartSession, 12);
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), -1);
        QCOMPARE(ColumnTexts(*tree_, 0), before);
        QCOMPARE(HeaderTexts(*tree_), (QStringList{"ID", "Name", "Status"}));
        // Unlike a failed read, a failure to open is told only by the -1, without a message.
        QVERIFY(presenter_->messages().empty());
        // The cursor override must be undone on the failing paths too, or the application would
        // keep it.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void eachFillEndsItsSessionAndCursor() {
        practice_->AddResources(MixedPractice());
        info_.listProviders = 1;
        info_.listStaff = 1;
        // Started after the records are written, so that only the calls of the fill are counted.
        qlmdb::faults::StartCounting();
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 5);
        // One session and one open per fill, one set per kind listed, each ended.
        using qlmdb::faults::Call;
        // Providers and staff are listed, hence two sets. Operatories are off and must not cost a
        // start.
        const std::pair<Call, uint64_t> calls[] = {{Call::StartSession, 1}, {Call::EndSession, 1},
                                                   {Call::OpenFile, 1},     {Call::CloseFile, 1},
                                                   {Call::StartSet, 2},     {Call::EndSet, 2}};
        for (const auto& [call, count] : calls) {
            QCOMPARE(qlmdb::faults::CallCount(call), count);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Updates left disabled would keep the list from repainting.
        QVERIFY(tree_->updatesEnabled());
    }

    void deleteFreesEveryRowAndIgnoresAnEmptyList() {
        // No fill has happened yet: deleting from a list without rows is allowed, and cleanup does
        // it again after this test.
        DeleteListControlData(info_.hwndList);
        QCOMPARE(tree_->topLevelItemCount(), 0);
        practice_->AddResources(MixedPractice());
        info_.listProviders = 1;
        info_.listStaff = 1;
        info_.addAllRow = 1;
        QLM_RscFillListCtrl(&info_, 1);
        QCOMPARE(tree_->topLevelItemCount(), 6);
        // Two providers, three staff members and the all row: each row has a block of its own, the
        // all row included.
        QCOMPARE(RscRowBlocksInUse(), std::int64_t{6});
        DeleteListControlData(info_.hwndList);
        QCOMPARE(tree_->topLevelItemCount(), 0);
        QCOMPARE(RscRowBlocksInUse(), std::int64_t{0});
        // A null window is accepted and ignored.
        DeleteListControlData(nullptr);
    }

  private:
    std::unique_ptr<TestPractice> practice_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
    std::unique_ptr<QTreeWidget> tree_;
    RscListInfo info_{};
};

QTEST_MAIN(LbrscFillTest)
#include "lbrsc_fill_test.moc"
