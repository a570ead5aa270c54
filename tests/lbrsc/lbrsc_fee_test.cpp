// Tests of the fee schedule column of the resource list: the status texts for fee schedule
// numbers in and out of range, the name lookup's limits, and the cache read once per
// process. One process per run of this file, since the cache is process-wide.
#include <QTreeWidget>
#include <QtTest>
#include <cstring>

#include "lbrsc/fee_schedules.h"
#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "qlmdb/faults.h"
#include "qt_window.h"
#include "test_practice.h"

using daybrook::testing::pickers::Resource;
using daybrook::testing::pickers::TestPractice;

// Checks the fee schedule texts of the resource list and the name lookup behind them, against one
// practice that the whole run shares. The stored names must be in place before anything asks for
// one, since the process reads them once and keeps them. The test functions therefore depend on
// their order: the first two work with the loaded names, and the last shows that a name added
// later stays unseen.
class LbrscFeeScheduleTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        practice_ = std::make_unique<TestPractice>();
        // Names chosen for the limits: one that fits, one of eight characters that is cut to
        // seven, one whose number lies past the accepted range, and one in group 1 that must not
        // show up as number 3.
        practice_->AddFeeScheduleName(0, 1, "STD");
        practice_->AddFeeScheduleName(0, 2, "LONGNAME");
        practice_->AddFeeScheduleName(0, 1000, "FAR");
        practice_->AddFeeScheduleName(1, 3, "NOTNAME");
        // The column shows the stored value plus one: 0 gives "1. STD", 1 gives "2. LONGNAM" and
        // -1 gives "0. " without a name. 999 gives "1000. ", also without a name, although "FAR"
        // is stored under 1000.
        practice_->AddResources({
            {.kind = 1, .id = "A", .feeSchedule = 0},
            {.kind = 1, .id = "B", .feeSchedule = -1},
            {.kind = 1, .id = "C", .feeSchedule = 1},
            {.kind = 1, .id = "D", .feeSchedule = 2},
            {.kind = 1, .id = "E", .feeSchedule = 998},
            {.kind = 1, .id = "F", .feeSchedule = 999},
            {.kind = 1, .id = "G", .inactive = 1, .feeSchedule = 0},
            {.kind = 2, .id = "S", .feeSchedule = 0},
        });
    }
    void cleanupTestCase() { practice_.reset(); }

    void statusShowsTheFeeSchedule() {
        QTreeWidget tree;
        ListControl::Prepare(&tree);
        RscListInfo info{};
        info.hwndOwner = info.hwndList = WindowFromWidget(&tree);
        info.classFilter = 255;
        info.listProviders = info.listStaff = info.listInactive = info.showFeeSchedule = 1;
        QCOMPARE(QLM_RscFillListCtrl(&info, 1), 8);
        QStringList status;
        for (int row = 0; row < tree.topLevelItemCount(); ++row) {
            status << tree.topLevelItem(row)->text(2);
        }
        // The texts are copied out first, because this removes the rows along with their data. It
        // has to happen while the tree still exists.
        DeleteListControlData(info.hwndList);
        QCOMPARE(status, (QStringList{"1. STD", "0. ", "2. LONGNAM", "3. ", "999. ", "1000. ",
                                      "1. STD", "Staff"}));
        QCOMPARE(tree.headerItem()->text(2), QString("Fee Sched"));
    }

    void nameLookupLimits() {
        char name[10];
        std::memset(name, 'x', sizeof name);
        // The buffer is larger than the size passed and filled with 'x', so that a write past the
        // eighth byte would show.
        QCOMPARE(GetFeeScheduleName(1, name, 8), 1);
        // Compared with an explicit length to include the zeros: the rest of the eight bytes is
        // cleared, not just terminated.
        QCOMPARE(QByteArray(name, 8), QByteArray("STD\0\0\0\0\0", 8));
        QCOMPARE(name[8], 'x');
        std::memset(name, 'x', sizeof name);
        // More room does not bring back the eighth letter: the name is cut to seven characters
        // whatever the size.
        QCOMPARE(GetFeeScheduleName(2, name, 10), 1);
        QCOMPARE(QByteArray(name), QByteArray("LONGNAM"));
        const struct {
            int number;
            int size;
        } refused[] = {{0, 8}, {1000, 8}, {-4, 8}, {1, 7}};
        // Numbers outside 1 to 999 are refused, even 1000, which has a stored name, and so is a
        // valid number with fewer than eight bytes of room. The given bytes are cleared all the
        // same.
        for (const auto& c : refused) {
            std::memset(name, 'x', sizeof name);
            QCOMPARE(GetFeeScheduleName(c.number, name, c.size), -1);
            QCOMPARE(QByteArray(name, c.size), QByteArray(c.size, '\0'));
        }
    }

    // Works only after an earlier function has loaded the names. Run alone, it would load them
    // here, with "NEW" among them and the calls counted.
    void namesAreReadOncePerProcess() {
        practice_->AddFeeScheduleName(0, 3, "NEW");
        // Counting starts after the name is written, so that the write's own database calls are
        // not included.
        qlmdb::faults::StartCounting();
        char name[8];
        // An accepted number without a cached name still returns 1, with an empty text. Only a
        // refused call returns -1.
        QCOMPARE(GetFeeScheduleName(3, name, 8), 1);
        LoadFeeScheduleNames();
        QCOMPARE(QByteArray(name), QByteArray());
        QCOMPARE(qlmdb::faults::CallCount(qlmdb::faults::Call::OpenFile), uint64_t{0});
        QCOMPARE(qlmdb::faults::CallCount(qlmdb::faults::Call::StartSession), uint64_t{0});
        qlmdb::faults::Reset();
    }

  private:
    std::unique_ptr<TestPractice> practice_;
};

QTEST_MAIN(LbrscFeeScheduleTest)
#include "lbrsc_fee_test.moc"
