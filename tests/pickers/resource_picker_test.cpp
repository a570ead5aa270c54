// Tests of the provider picker: the dialog as a user meets it (preselection and scrolling,
// sorting by header clicks, OK, double-click, Cancel, Esc, Close) over a real practice, and
// the value it returns. Leaks of row data show under the sanitizer build.
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include "dialogs/dialog_builder.h"
#include "lbrsc/list_control.h"
#include "lbrsc/rsc_row_blocks.h"
#include "pickers/resource_picker.h"
#include "qlmdb/faults.h"
#include "resources/dialog_template.h"
#include "resources/select_rsc_controls.h"
#include "test_practice.h"
#include "tests/support/double_click.h"
#include "tests/support/modal_answer.h"

using namespace select_rsc_controls;

using daybrook::testing::AnswerNextModal;
using daybrook::testing::pickers::Resource;
using daybrook::testing::pickers::TestPractice;

namespace {

// Twenty providers P01..P20 (every third secondary, Z-to-A names), a three-character ID, two
// staff members and an operatory.
std::vector<Resource> PickerPractice() {
    std::vector<Resource> resources;
    for (int i = 1; i <= 20; ++i) {
        // Padding to two digits makes text order follow number order; without it P10 would sort
        // ahead of P2.
        const QByteArray id = QByteArray("P") + QByteArray::number(i).rightJustified(2, '0');
        // Names run against the IDs, 'Y' for P01 down to 'F' for P20, so sorting by name and
        // sorting by ID give different orders. The class is 1 for multiples of three, which makes
        // six secondary providers, P03 to P18, and fourteen primary ones.
        resources.push_back({.kind = 1,
                             .id = id.toStdString(),
                             .lastName = std::string(1, static_cast<char>('Z' - i)),
                             .providerClass = static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 0)});
    }
    // Keeps the default class 0, so it counts as a primary provider, and leads the providers both
    // by ID and by name.
    resources.push_back({.kind = 1, .id = "ABC", .lastName = "Able"});
    resources.push_back({.kind = 2, .id = "S1", .lastName = "Staff"});
    resources.push_back({.kind = 2, .id = "S2", .lastName = "Staff"});
    resources.push_back({.kind = 3, .id = "OP1", .title = "Front"});
    return resources;
}

QTreeWidget* ListOf(QWidget* dialog) {
    return qobject_cast<QTreeWidget*>(Control(qobject_cast<QDialog*>(dialog), kResourceList));
}

QStringList Ids(QTreeWidget* tree) {
    QStringList ids;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        ids << tree->topLevelItem(row)->text(0);
    }
    return ids;
}

// The current item can stay set after its selection is cleared, so both are asked; -1 stands for
// no selected row.
int SelectedRow(QTreeWidget* tree) {
    QTreeWidgetItem* current = tree->currentItem();
    return current != nullptr && current->isSelected() ? tree->indexOfTopLevelItem(current) : -1;
}

void ClickOk(QWidget* dialog) {
    qobject_cast<QPushButton*>(Control(qobject_cast<QDialog*>(dialog), 1))->click();
}

// The value of an ID as the picker packs it: four bytes, the first lowest, zeros after.
std::int32_t Packed(const char* id) {
    std::uint32_t value = 0;
    // For "P08" the bytes 0x50, 0x30 and 0x38 give 0x00383050. A fifth character is dropped, so
    // "<ALL>" packs like "<ALL". The cast to unsigned char keeps a character above 127 from
    // spreading its sign bit over the higher bytes.
    for (int i = 0; i < 4 && id[i] != '\0'; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(id[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// One practice serves the whole class, since the tests read its records without changing them,
// while the presenter is new for each test. A dialog test arms AnswerNextModal first, because
// SelectResource blocks until the dialog closes; the lambda notes what it sees, and the checks
// follow after the call. The profile in the shared home outlives a test, so a test whose result
// depends on it writes it anew.
class ResourcePickerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        practice_ = std::make_unique<TestPractice>();
        practice_->AddResources(PickerPractice());
    }
    void cleanupTestCase() { practice_.reset(); }
    void init() { presenter_ = std::make_unique<daybrook::testing::RecordingPresenter>(); }
    void cleanup() {
        // Every way out of the dialog frees the rows' record copies.
        QCOMPARE(RscRowBlocksInUse(), std::int64_t{0});
        qlmdb::faults::Reset();
        presenter_.reset();
    }

    void allRowPreselectedAndTaken() {
        QStringList ids;
        // SelectedRow never gives -2, so a lambda that did not run cannot pass for an answer; the
        // box flags and the two widths start with values that fail as well.
        int selected = -2;
        QString caption;
        bool boxHidden = false, boxEnabled = true;
        int statusWidth = 0, scaledStatusWidth = -1;
        AnswerNextModal([&](QWidget* dialog) {
            QTreeWidget* list = ListOf(dialog);
            ids = Ids(list);
            selected = SelectedRow(list);
            caption = dialog->windowTitle();
            // The status column's 64 pixels of the desktop font grow with the dialog's font.
            statusWidth = list->columnWidth(2);
            // With a base unit of 6 the width stays 64; with 7 it is 64 * 7 / 6 = 74.67, rounded
            // to 75.
            scaledStatusWidth = qRound(64.0 * BaseUnitsOf(dialog->font()).x / 6);
            auto* box = Control(qobject_cast<QDialog*>(dialog), kListInactiveBox);
            boxHidden = box->isHidden();
            boxEnabled = box->isEnabled();
            ClickOk(dialog);
        });
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "", 1), kAllResourcesValue);
        // Four characters fit the value, so the all row returns "<ALL" without its closing
        // bracket.
        QCOMPARE(kAllResourcesValue, Packed("<ALL"));
        // The all row, ABC and P01 to P20 make 22; the staff members and the operatory are of
        // other kinds.
        QCOMPARE(ids.size(), 22);
        QCOMPARE(ids.mid(0, 3), (QStringList{"<ALL>", "ABC", "P01"}));
        QCOMPARE(selected, 0);
        QCOMPARE(caption, QString("Select Provider"));
        QCOMPARE(statusWidth, scaledStatusWidth);
        QVERIFY(boxHidden);
        QVERIFY(!boxEnabled);
        QVERIFY(presenter_->messages().empty());
    }

    void tenthRowPreselectedAndScrolledIntoView() {
        int selected = -2;
        int scrolled = -1;
        AnswerNextModal([&](QWidget* dialog) {
            QTreeWidget* list = ListOf(dialog);
            selected = SelectedRow(list);
            // Three line-down scrolls were queued; let them run before reading the bar.
            QTRY_COMPARE(list->verticalScrollBar()->value(), 3);
            scrolled = list->verticalScrollBar()->value();
            ClickOk(dialog);
        });
        // Rows: <ALL>, ABC, P01..; index 9 is P08.
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "P08", 1), Packed("P08"));
        QCOMPARE(selected, 9);
        QCOMPARE(scrolled, 3);
    }

    // The rows show an order of preference: a current ID that matches, then the all row if
    // offered, then def_prov from the profile, then the first row. "ABCDEF" is cut to "ABCD",
    // which matches no provider and does not fall back to ABC.
    void preselectionCases_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<int>("offerAll");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("selectedId");
        QTest::newRow("an ID no provider has") << QByteArray("QQ") << 1 << ""
                                               << "<ALL>";
        QTest::newRow("first four characters only") << QByteArray("ABCDEF") << 1 << ""
                                                    << "<ALL>";
        QTest::newRow("three-character ID") << QByteArray("ABC") << 0 << ""
                                            << "ABC";
        QTest::newRow("default provider without the all row") << QByteArray("") << 0 << "P05"
                                                              << "P05";
        QTest::newRow("the all row ignores the default provider") << QByteArray("") << 1 << "P05"
                                                                  << "<ALL>";
        QTest::newRow("no default provider") << QByteArray("") << 0 << ""
                                             << "ABC";
    }
    void preselectionCases() {
        QFETCH(QByteArray, current);
        QFETCH(int, offerAll);
        QFETCH(QString, profile);
        QFETCH(QString, selectedId);
        // Written for each case, those without a default provider included, so that a def_prov of
        // P05 from one row does not decide the next.
        practice_->home().WriteProfile(
            profile.isEmpty() ? "" : "[GENERAL]\ndef_prov=" + profile.toStdString() + "\n");
        QString selected;
        QString chosen;
        AnswerNextModal([&](QWidget* dialog) {
            QTreeWidget* list = ListOf(dialog);
            const int row = SelectedRow(list);
            selected = row >= 0 ? list->topLevelItem(row)->text(0) : QString();
            ClickOk(dialog);
        });
        const std::int32_t value =
            SelectResource(nullptr, nullptr, kPickProviders, current.constData(), offerAll);
        QCOMPARE(selected, selectedId);
        // The fifth byte stays zero and ends the string. Copying the integer's memory gives the
        // characters in order where the lowest byte is stored first, as on x86.
        char id[5] = {};
        std::memcpy(id, &value, 4);
        QCOMPARE(QString::fromLatin1(id), selectedId.left(4));
    }

    void doubleClickTakesTheRow() {
        AnswerNextModal([](QWidget* dialog) {
            QTreeWidget* list = ListOf(dialog);
            QTreeWidgetItem* item = list->topLevelItem(2);  // P01
            // The rectangle is in viewport coordinates, which exclude the header, so the click
            // goes to the viewport rather than to the tree itself.
            const QPoint where = list->visualItemRect(item).center();
            daybrook::testing::DoubleClick(list->viewport(), where);
        });
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "", 1), Packed("P01"));
    }

    void waysOutWithoutAChoice_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("Close") << 2;
        QTest::newRow("OK without a selected row") << 3;
    }
    // P03 is preselected, so Cancel, Esc and Close are shown to discard a selection that was
    // there. The result 0 means no choice and differs from the all row's packed value.
    void waysOutWithoutAChoice() {
        QFETCH(int, way);
        AnswerNextModal([way](QWidget* dialog) {
            auto* tree = ListOf(dialog);
            switch (way) {
                case 0:
                    qobject_cast<QPushButton*>(Control(qobject_cast<QDialog*>(dialog), 2))->click();
                    break;
                case 1:
                    QTest::keyClick(tree, Qt::Key_Escape);
                    break;
                case 2:
                    dialog->close();
                    break;
                default:
                    // Drops the selection but not the current item, so OK has to go by what is
                    // selected.
                    tree->clearSelection();
                    ClickOk(dialog);
            }
        });
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "P03", 1), 0);
    }

    // The clicks go name, name, ID, ID, ID. The first click on another column sorts it ascending
    // and a further click on the same one reverses it, so the fifth order equals the third. The
    // all row stays on top in both directions and remains the selected one, which OK then returns.
    void headerClicksSortAndFlip() {
        QList<QStringList> orders;
        AnswerNextModal([&](QWidget* dialog) {
            QTreeWidget* list = ListOf(dialog);
            QHeaderView* header = list->header();
            for (int column : {1, 1, 0, 0, 0}) {
                const QPoint where(header->sectionViewportPosition(column) + 5,
                                   header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, where);
                orders << Ids(list).mid(0, 4);
            }
            ClickOk(dialog);
        });
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "", 1), kAllResourcesValue);
        QCOMPARE(orders.size(), 5);
        // Names run Y (P01) down to F (P20); "Able" (ABC) comes first.
        QCOMPARE(orders[0], (QStringList{"<ALL>", "ABC", "P20", "P19"}));
        QCOMPARE(orders[1], (QStringList{"<ALL>", "P01", "P02", "P03"}));
        QCOMPARE(orders[2], (QStringList{"<ALL>", "ABC", "P01", "P02"}));
        QCOMPARE(orders[3], (QStringList{"<ALL>", "P20", "P19", "P18"}));
        QCOMPARE(orders[4], orders[2]);
    }

    // The int{...} braces matter because QTest wants the type of a streamed value to match its
    // column's. Fourteen providers of class 0 plus ABC make the 15 primary rows; the six secondary
    // ones are the multiples of three.
    void kindsListTheirRows_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("firstIds");
        QTest::addColumn<int>("rows");
        QTest::newRow("staff") << int{kPickStaff} << "Select Staff" << QStringList{"S1", "S2"} << 2;
        QTest::newRow("operatories")
            << int{kPickOperatories} << "Select Operatory" << QStringList{"OP1"} << 1;
        QTest::newRow("primary providers") << int{kPickPrimaryProviders} << "Select Provider"
                                           << QStringList{"ABC", "P01", "P02", "P04"} << 15;
        QTest::newRow("secondary providers") << int{kPickSecondaryProviders} << "Select Provider"
                                             << QStringList{"P03", "P06", "P09", "P12"} << 6;
    }
    void kindsListTheirRows() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, firstIds);
        QFETCH(int, rows);
        // Replaces the profile left by earlier tests: a def_prov such as P05 would take the
        // preselection away from the first row, whose ID the last check expects.
        practice_->home().WriteProfile();
        QStringList ids;
        QString shownCaption;
        AnswerNextModal([&](QWidget* dialog) {
            ids = Ids(ListOf(dialog));
            shownCaption = dialog->windowTitle();
            ClickOk(dialog);
        });
        const std::int32_t value = SelectResource(nullptr, nullptr, kind, "", 0);
        QCOMPARE(shownCaption, caption);
        QCOMPARE(ids.size(), rows);
        QCOMPARE(ids.mid(0, firstIds.size()), firstIds);
        QCOMPARE(value, Packed(firstIds[0].toLatin1().constData()));
    }

    // Works on ListControl directly, in a dialog built from the picker's template and not run.
    // Inserting b, c, A, a returns rows 0, 1, 0, 1: A goes ahead of b, and a, equal to A without
    // case, lands after it.
    void sortAscendingStylePlacesNewRows() {
        const DialogTemplate* dialogTemplate = FindDialogTemplate(kSelectResourceDialogName);
        auto dialog = BuildDialog(*dialogTemplate, nullptr);
        auto* tree = qobject_cast<QTreeWidget*>(Control(dialog.get(), 928));
        ListControl::Prepare(tree);
        ListControl list(tree);
        list.InsertColumn(0, "ID", 50);
        // The index asked for is not used: rows go where their text belongs, ignoring case.
        QCOMPARE(list.InsertItem(0, "b", 0), 0);
        QCOMPARE(list.InsertItem(0, "c", 0), 1);
        QCOMPARE(list.InsertItem(9, "A", 0), 0);
        QCOMPARE(list.InsertItem(0, "a", 0), 1);
        QCOMPARE(Ids(tree), (QStringList{"A", "a", "b", "c"}));
    }

    // Two moves pass and the next fails with status 7. The rows read up to then, ABC, P01 and P02,
    // stay in the list below the all row, unlike in the billing-type picker, which shows no dialog
    // after a read error.
    void readErrorStillOpensTheDialog() {
        qlmdb::faults::Inject(qlmdb::faults::Call::NextRecInSet, 7, 1, 2);
        QStringList ids;
        AnswerNextModal([&](QWidget* dialog) {
            ids = Ids(ListOf(dialog));
            ClickOk(dialog);
        });
        QCOMPARE(SelectResource(nullptr, nullptr, kPickProviders, "", 1), kAllResourcesValue);
        QCOMPARE(ids, (QStringList{"<ALL>", "ABC", "P01", "P02"}));
        QCOMPARE(presenter_->messages().size(), size_t{1});
        QCOMPARE(presenter_->messages()[0].number, 3017);
        QCOMPARE(presenter_->messages()[0].value1, 7L);
    }

  private:
    std::unique_ptr<TestPractice> practice_;
    std::unique_ptr<daybrook::testing::RecordingPresenter> presenter_;
};

QTEST_MAIN(ResourcePickerTest)
#include "resource_picker_test.moc"
