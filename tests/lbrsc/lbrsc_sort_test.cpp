// Tests of the resource list's sorting over rows filled from a real practice database: each
// column in both directions with the all row on top, ties, folded byte order, and the
// comparison's answer for a column it does not know.
#include <unistd.h>

#include <QTreeWidget>
#include <QtTest>
#include <array>
#include <cstdio>

#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "lbrsc/rsc_sort.h"
#include "qt_window.h"
#include "test_practice.h"

using daybrook::testing::pickers::Resource;
using daybrook::testing::pickers::TestPractice;

namespace {

// Sorts a filled resource list by each column and checks the order of ids, then calls the
// comparison functions directly. One practice serves all tests, since they only read it, while
// each test fills a new list, because sorting reorders the rows. SortListCtrl takes the direction
// from the list info and the column as an argument, and the all row stays on top either way. Pairs
// that tie in the sorted column are settled by further fields, so every order is fully determined.
std::vector<Resource> SortPractice() {
    // Three records are named Smith, John. Their titles set 9 (DMD) apart from 10 and C2 (both
    // DDS), and only the id separates those two. AB and Q carry different inactive marks, and "_Z"
    // tests where the underscore sorts.
    return {
        {.kind = 1, .id = "10", .lastName = "Smith", .firstName = "John", .title = "DDS"},
        {.kind = 1,
         .id = "9",
         .lastName = "Smith",
         .firstName = "John",
         .title = "DMD",
         .providerClass = 1},
        {.kind = 1, .id = "_Z", .lastName = "Adams"},
        {.kind = 1, .id = "AB", .lastName = "Young", .inactive = 1},
        {.kind = 1, .id = "C2", .lastName = "Smith", .firstName = "John", .title = "DDS"},
        {.kind = 1, .id = "Q", .lastName = "Brown", .providerClass = 1, .inactive = 2},
        {.kind = 2, .id = "S1", .lastName = "Zed"},
    };
}

QStringList Ids(QTreeWidget& tree) {
    QStringList ids;
    for (int row = 0; row < tree.topLevelItemCount(); ++row) {
        ids << tree.topLevelItem(row)->text(0);
    }
    return ids;
}

// Runs call with stderr sent to a temporary file; returns what was written there.
template <typename Call>
std::string CaptureStderr(Call call) {
    // Empties the buffer first, so that text written earlier does not end up in the file.
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    // Keeps a second descriptor to the real stderr, the only way back once dup2 has replaced it.
    const int saved = dup(fileno(stderr));
    dup2(fileno(file), fileno(stderr));
    call();
    // Flushed while the descriptor still leads to the file; after the restore, buffered text would
    // go to the real stderr and be missing from the result.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string text;
    // The writes went through a duplicate descriptor that shares the file's offset, so reading has
    // to be moved back to the start.
    std::rewind(file);
    // Held as an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

}  // namespace

// The practice lives as long as the test object, the tree and its rows only for one test function.
// Each function therefore starts from the unsorted fill with info_ set to ascending order.
class LbrscSortTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        practice_ = std::make_unique<TestPractice>();
        practice_->AddResources(SortPractice());
    }
    void init() {
        tree_ = std::make_unique<QTreeWidget>();
        ListControl::Prepare(tree_.get());
        info_ = RscListInfo{};
        info_.hwndOwner = info_.hwndList = WindowFromWidget(tree_.get());
        info_.classFilter = 255;
        info_.listProviders = info_.listStaff = info_.listInactive = info_.addAllRow = 1;
        // Six providers, the two inactive marks included, and one staff member. The all row is an
        // eighth row that is not counted.
        QCOMPARE(QLM_RscFillListCtrl(&info_, 1), 7);
    }
    void cleanup() {
        // The row blocks are reached through the tree, so they are freed before it is destroyed.
        DeleteListControlData(info_.hwndList);
        tree_.reset();
    }
    void cleanupTestCase() { practice_.reset(); }

    void sortsByColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<quint32>("descending");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("ID ascending: 10 before 9, _ before letters")
            << 0 << 0u << QStringList{"<ALL>", "10", "9", "_Z", "AB", "C2", "Q", "S1"};
        // The exact reverse of the ascending order, except for the all row, which does not move to
        // the bottom.
        QTest::newRow("ID descending")
            << 0 << 1u << QStringList{"<ALL>", "S1", "Q", "C2", "AB", "_Z", "9", "10"};
        // Among the Smiths title comes before id: 10 and C2 (DDS) precede 9 (DMD), whereas by id
        // alone 9 would stand between them.
        QTest::newRow("name ascending: same name by title, then ID")
            << 1 << 0u << QStringList{"<ALL>", "_Z", "Q", "10", "C2", "9", "AB", "S1"};
        // The tie-breaks turn around along with the name: 9, C2, 10.
        QTest::newRow("name descending")
            << 1 << 1u << QStringList{"<ALL>", "S1", "AB", "9", "C2", "10", "Q", "_Z"};
        // The groups run Inactive, Primary, Secondary, Staff, each ordered by id. Q has mark 2 and
        // the secondary class but still sorts with AB, ahead of the primary providers.
        QTest::newRow("status ascending: any inactive mark sorts as Inactive")
            << 2 << 0u << QStringList{"<ALL>", "AB", "Q", "10", "_Z", "C2", "9", "S1"};
        QTest::newRow("status descending")
            << 2 << 1u << QStringList{"<ALL>", "S1", "9", "C2", "_Z", "10", "Q", "AB"};
    }
    void sortsByColumn() {
        QFETCH(int, column);
        QFETCH(quint32, descending);
        QFETCH(QStringList, ids);
        info_.sortDescending = descending;
        QVERIFY(SortListCtrl(&info_, column) != 0);
        QCOMPARE(Ids(*tree_), ids);
    }

    void selectionStaysWithItsRow() {
        ListControl list(tree_.get());
        QVERIFY(SortListCtrl(&info_, 0) != 0);
        list.SelectAndFocus(3);  // "_Z"
        info_.sortDescending = 1;
        QVERIFY(SortListCtrl(&info_, 0) != 0);
        const int row = list.SelectedFocusedRow();
        // Ascending, "_Z" is in row 3, after the all row, 10 and 9. Descending, S1, Q, C2 and AB
        // come before it, which makes it row 5.
        QCOMPARE(row, 5);
        QCOMPARE(tree_->topLevelItem(row)->text(0), QString("_Z"));
        // Exactly one row is selected, so nothing stays selected at the old position.
        QCOMPARE(tree_->selectedItems().size(), 1);
    }

    void unknownColumnComparesEqualButTheAllRow() {
        ListControl list(tree_.get());
        // Sorting by name first puts the list in a known order with the all row at 0, whose data
        // is taken next.
        QVERIFY(SortListCtrl(&info_, 1) != 0);
        const QStringList before = Ids(*tree_);
        const std::intptr_t all = list.GetItemData(0);
        const std::intptr_t first = list.GetItemData(1);
        const std::intptr_t second = list.GetItemData(2);
        int pairs[3] = {};
        const std::string debug = CaptureStderr([&] {
            pairs[0] = RscSortCompareFunc(first, second, 3);
            // The all row is decided before the column is looked at: it comes first as the left
            // operand and last as the right one, even for columns that do not exist.
            pairs[1] = RscSortCompareFunc(all, first, 7);
            pairs[2] = RscSortCompareFunc(second, all, -1);
        });
        QCOMPARE(pairs[0], 0);
        QCOMPARE(pairs[1], -1);
        QCOMPARE(pairs[2], 1);
        // The text appears once for three calls, so only the pair of ordinary rows got as far as
        // the unknown column.
        QCOMPARE(debug, std::string("Lbrsc RscSortCompareFunc - Undefined case encountered\n"));

        // With ordinary rows all comparing equal, the sort must leave them where they are.
        const std::string sortDebug = CaptureStderr([&] { SortListCtrl(&info_, 5); });
        QCOMPARE(Ids(*tree_), before);
        // Searched for instead of compared whole, since one sort makes many comparisons and may
        // write the text repeatedly.
        QVERIFY(sortDebug.find("Undefined case encountered") != std::string::npos);
    }

    void foldedComparison_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("digits as text") << QByteArray("10") << QByteArray("9") << -1;
        QTest::newRow("letters folded") << QByteArray("abc") << QByteArray("ABC") << 0;
        // Shows that folding goes to lower case: '_' is 0x5F, below 'a' (0x61) but above 'A'
        // (0x41), so folding to upper case would reverse this result.
        QTest::newRow("underscore before letters") << QByteArray("_") << QByteArray("A") << -1;
        QTest::newRow("prefix first") << QByteArray("Ab") << QByteArray("abc") << -1;
        // 0xE9 is 233 and ranks above 'z' (122); read as a signed char it would be -23 and rank
        // below.
        QTest::newRow("bytes above ASCII unsigned") << QByteArray("\xe9") << QByteArray("z") << 1;
        // 0xC9 and 0xE9 are the two cases of one accented letter in Windows-1252. They stay
        // different and compare by value, 201 before 233.
        QTest::newRow("only ASCII letters folded")
            << QByteArray("\xc9") << QByteArray("\xe9") << -1;
    }
    void foldedComparison() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, sign);
        const int order = CompareFoldedText(std::string_view(a.data(), a.size()),
                                            std::string_view(b.data(), b.size()));
        // Reduces the result to -1, 0 or 1, since only its sign is fixed and not its size.
        QCOMPARE((order > 0) - (order < 0), sign);
    }

  private:
    std::unique_ptr<TestPractice> practice_;
    std::unique_ptr<QTreeWidget> tree_;
    RscListInfo info_{};
};

QTEST_MAIN(LbrscSortTest)
#include "lbrsc_sort_test.moc"
