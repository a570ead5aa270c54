// Tests of the billing-type picker over a real practice through the database layer: the
// lines listed, the number taken by OK or a double-click, the ways out without a choice, and
// what happens without billing types, without a session, and after read errors.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "db/sessions.h"
#include "db/table_desc.h"
#include "dialogs/dialog_builder.h"
#include "pickers/billing_type_picker.h"
#include "qlmdb/faults.h"
#include "resources/find_def_controls.h"
#include "test_practice.h"
#include "tests/support/double_click.h"
#include "tests/support/modal_answer.h"

using namespace find_def_controls;

using daybrook::testing::AnswerNextModal;
using daybrook::testing::DoubleClick;
using daybrook::testing::ModalWatch;
using daybrook::testing::pickers::TestPractice;

namespace {

QListWidget* ListOf(QWidget* dialog) {
    return qobject_cast<QListWidget*>(Control(qobject_cast<QDialog*>(dialog), kDefinitionList));
}

QStringList Lines(QListWidget* list) {
    QStringList lines;
    for (int row = 0; row < list->count(); ++row) {
        lines << list->item(row)->text();
    }
    return lines;
}

void Click(QWidget* dialog, int number) {
    qobject_cast<QPushButton*>(Control(qobject_cast<QDialog*>(dialog), number))->click();
}

// Does not return while the dialog is open, so its answer has to be armed before this call. The 1
// is the definition type to list: definitions stored under type 2 or 0 stay out.
std::int16_t PickBillingType() {
    return SelectBillingType(nullptr, nullptr, DefinitionTable, 1);
}

// The longest text a definition holds, longer than the list shows.
const std::string kLongText(51, 'x');

}  // namespace

// Each test fills its own practice, arms AnswerNextModal or ModalWatch, and then calls
// PickBillingType, which blocks in the dialog while the armed code acts on it. Values seen in the
// dialog are stored in locals and compared after the call, because a failing QCOMPARE merely
// returns from the function it stands in, which inside the lambda would leave the dialog open.
class BillingTypePickerTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The practice comes first because InitDatabase needs a database to open. A new one for
        // each test keeps the definitions of one test out of the next one's list.
        practice_ = std::make_unique<TestPractice>();
        presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>();
        QCOMPARE(InitDatabase(), int16_t{1});
    }
    void cleanup() {
        // The session ends before practice_ is reset, since the practice takes its database folder
        // with it. Fault rules are reset so that they cannot reach the next test.
        DbEndSession();
        qlmdb::faults::Reset();
        presenter_.reset();
        practice_.reset();
    }

    void listsTheTypeAndReturnsTheChosenNumber() {
        // Added out of order, 10 then 2 then 1, so the expected list shows number order rather
        // than order of entry.
        practice_->AddDefinition(1, 10, "Payment plan");
        practice_->AddDefinition(1, 2, kLongText);
        practice_->AddDefinition(1, 1, "Cash");
        practice_->AddDefinition(2, 3, "Not a billing type");
        practice_->AddDefinition(0, 4, "Nor this");
        QStringList lines;
        QString caption;
        bool listFocused = false;
        int selectedAtOpen = 0;
        AnswerNextModal([&](QWidget* dialog) {
            QListWidget* list = ListOf(dialog);
            lines = Lines(list);
            caption = dialog->windowTitle();
            listFocused = dialog->focusWidget() == list;
            selectedAtOpen = static_cast<int>(list->selectedItems().size());
            // Row 3 holds number 10, so a row index returned in place of the number would fail.
            list->item(3)->setSelected(true);
            Click(dialog, 1);
        });
        QCOMPARE(PickBillingType(), int16_t{10});
        // Numbers are padded to two places, which gives " 1" above "10", and the 51-character text
        // is cut to its first 50.
        QCOMPARE(lines, (QStringList{" 0: <ALL>", " 1: Cash",
                                     " 2: " + QString::fromStdString(kLongText.substr(0, 50)),
                                     "10: Payment plan"}));
        QCOMPARE(caption, QString("Select Billing Type"));
        QVERIFY(listFocused);
        QCOMPARE(selectedAtOpen, 0);
        QVERIFY(presenter_->messages().empty());
    }

    // The way column selects the case in choices(). Number 0 is a real answer, the <ALL> line, and
    // differs from -1, which stands for no choice.
    void choices_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK on the all line") << 0 << 0;
        QTest::newRow("double-click on a line") << 1 << 2;
        QTest::newRow("OK without a selected line") << 2 << -1;
        QTest::newRow("Cancel") << 3 << -1;
        QTest::newRow("Esc") << 4 << -1;
        QTest::newRow("Close") << 5 << -1;
    }
    void choices() {
        QFETCH(int, way);
        QFETCH(int, expected);
        practice_->AddDefinition(1, 1, "Cash");
        practice_->AddDefinition(1, 2, "Insurance");
        AnswerNextModal([way](QWidget* dialog) {
            QListWidget* list = ListOf(dialog);
            switch (way) {
                case 0:
                    list->item(0)->setSelected(true);
                    Click(dialog, 1);
                    break;
                case 1:
                    // visualItemRect answers in viewport coordinates, so the viewport takes the
                    // click. Row 2 is Insurance, after <ALL> and Cash, hence the expected 2.
                    DoubleClick(list->viewport(), list->visualItemRect(list->item(2)).center());
                    break;
                case 2:
                    Click(dialog, 1);
                    break;
                case 3:
                    Click(dialog, 2);
                    break;
                case 4:
                    QTest::keyClick(list, Qt::Key_Escape);
                    break;
                default:
                    dialog->close();
            }
        });
        QCOMPARE(PickBillingType(), static_cast<int16_t>(expected));
    }

    // The definition of type 2 keeps the table from being empty, so it is the filter by type that
    // finds nothing. The result is -1, as after Cancel.
    void noBillingTypeShowsNoDialog() {
        practice_->AddDefinition(2, 1, "Another type");
        ModalWatch watch;
        QCOMPARE(PickBillingType(), int16_t{-1});
        QVERIFY(!watch.shown());
        QVERIFY(presenter_->messages().empty());
    }

    void withoutSessionTheListIsEmpty() {
        practice_->AddDefinition(1, 1, "Cash");
        DbEndSession();
        // Starts with a text that is not in the expected list, so the comparison with an empty
        // list also proves that the armed code ran and a dialog did open.
        QStringList lines{"unread"};
        AnswerNextModal([&](QWidget* dialog) {
            lines = Lines(ListOf(dialog));
            Click(dialog, 1);
        });
        QCOMPARE(PickBillingType(), int16_t{-1});
        QCOMPARE(lines, QStringList{});
        QCOMPARE(presenter_->messages().size(), size_t{1});
        QCOMPARE(presenter_->messages()[0].number, 3073);
        QCOMPARE(presenter_->messages()[0].value1, 12L);
    }

    // A status such as 17 or 5 ends the picker after a single StartSet. Status 160 makes it start
    // the set again, whether the start or a move reported it; with times=0 the fault keeps coming,
    // and after the sixth start the picker gives up and reports 160.
    void readErrorsEndThePicker_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<long>("error");
        QTest::addColumn<quint64>("setStarts");
        QTest::newRow("the set cannot start") << "StartSet:status=17" << 17L << quint64{1};
        QTest::newRow("a move fails") << "NextRecInSet:skip=1:status=5" << 5L << quint64{1};
        QTest::newRow("a record that keeps changing")
            << "NextRecInSet:status=160:times=0" << 160L << quint64{6};
        QTest::newRow("a set that keeps changing")
            << "StartSet:status=160:times=0" << 160L << quint64{6};
    }
    void readErrorsEndThePicker() {
        QFETCH(QString, rules);
        QFETCH(long, error);
        QFETCH(quint64, setStarts);
        practice_->AddDefinition(1, 1, "Cash");
        practice_->AddDefinition(1, 2, "Insurance");
        practice_->AddDefinition(1, 3, "Plan");
        qlmdb::faults::InjectRules(rules.toStdString());
        ModalWatch watch;
        QCOMPARE(PickBillingType(), int16_t{-1});
        QVERIFY(!watch.shown());
        QCOMPARE(qlmdb::faults::CallCount(qlmdb::faults::Call::StartSet), setStarts);
        QCOMPARE(presenter_->messages().size(), size_t{1});
        QCOMPARE(presenter_->messages()[0].number, 3027);
        QCOMPARE(presenter_->messages()[0].kind, 6);
        QCOMPARE(presenter_->messages()[0].value1, error);
    }

    // Traced through the rules: the first StartSet gets 160; the second succeeds, one move passes
    // and the next gets 160; the third reads to the end. That makes three starts, and lines kept
    // from the broken second pass would show up twice in the list.
    void changedRecordsRestartFromAClearedList() {
        practice_->AddDefinition(1, 1, "Cash");
        practice_->AddDefinition(1, 2, "Insurance");
        qlmdb::faults::InjectRules("StartSet:status=160:times=1,NextRecInSet:skip=1:status=160");
        QStringList lines;
        AnswerNextModal([&](QWidget* dialog) {
            lines = Lines(ListOf(dialog));
            ListOf(dialog)->item(2)->setSelected(true);
            Click(dialog, 1);
        });
        QCOMPARE(PickBillingType(), int16_t{2});
        QCOMPARE(lines, (QStringList{" 0: <ALL>", " 1: Cash", " 2: Insurance"}));
        QCOMPARE(qlmdb::faults::CallCount(qlmdb::faults::Call::StartSet), quint64{3});
        QVERIFY(presenter_->messages().empty());
    }

  private:
    std::unique_ptr<TestPractice> practice_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
};

QTEST_MAIN(BillingTypePickerTest)
#include "billing_type_picker_test.moc"
