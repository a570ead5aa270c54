// The list control adapter over QTreeWidget. Texts are the database's Windows-1252 bytes,
// shown through the dialogs' decode, which gives every byte back when a row's text is read.
#include "lbrsc/list_control.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/dialog_builder.h"
#include "dialogs/dialog_text.h"
#include "qt_window.h"

namespace {

constexpr int kItemDataRole = Qt::UserRole;
// The horizontal base unit, in pixels, of the desktop font for which column widths are given.
constexpr int kDesktopBaseUnitX = 6;

// A column width given for the desktop font, in pixels of the list's own font, scaled as
// the dialog units are.
int ScaledWidth(const QTreeWidget* tree, int width) {
    const int baseX = BaseUnitsOf(tree->font()).x;
    return (width * baseX + kDesktopBaseUnitX / 2) / kDesktopBaseUnitX;
}

}  // namespace

ListControl::ListControl(HWND window)
    : tree_(qobject_cast<QTreeWidget*>(WidgetFromWindow(window))) {}

void ListControl::Prepare(QTreeWidget* tree) {
    tree->setSortingEnabled(false);
    tree->clear();
    tree->setColumnCount(0);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree->header()->setSectionsClickable(true);
    tree->header()->setStretchLastSection(false);
}

void ListControl::InsertColumn(int index, const char* text, int width) {
    const int count = tree_->columnCount();
    index = std::clamp(index, 0, count);
    QStringList labels;
    std::vector<int> widths;
    for (int c = 0; c < count; ++c) {
        labels << tree_->headerItem()->text(c);
        widths.push_back(tree_->columnWidth(c));
    }
    labels.insert(index, DialogTextFromBytes(text));
    widths.insert(widths.begin() + index, ScaledWidth(tree_, width));
    tree_->setColumnCount(count + 1);
    tree_->setHeaderLabels(labels);
    for (int c = 0; c <= count; ++c) {
        tree_->setColumnWidth(c, widths[c]);
    }
}

void ListControl::SetFullRowSelect() {
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setAllColumnsShowFocus(true);
}

int ListControl::ItemCount() const {
    return tree_->topLevelItemCount();
}

int ListControl::InsertItem(int index, const char* text, std::intptr_t data) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, DialogTextFromBytes(text));
    if ((ControlStyles(tree_) & kSortAscending) != 0) {
        // A list with the sort-ascending style places each new row by its text, ignoring
        // letter case, after the rows with an equal text.
        index = 0;
        while (index < ItemCount() &&
               Item(index)->text(0).compare(item->text(0), Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    index = std::clamp(index, 0, ItemCount());
    item->setData(0, kItemDataRole, QVariant::fromValue<qintptr>(data));
    tree_->insertTopLevelItem(index, item);
    return index;
}

void ListControl::SetItemText(int row, int column, const char* text) {
    if (QTreeWidgetItem* item = Item(row)) {
        item->setText(column, DialogTextFromBytes(text));
    }
}

void ListControl::GetItemText(int row, int column, char* text, int size) const {
    if (size <= 0) {
        return;
    }
    text[0] = '\0';
    QTreeWidgetItem* item = Item(row);
    if (item == nullptr || column < 0 || column >= tree_->columnCount()) {
        return;
    }
    const QByteArray bytes = DialogTextToBytes(item->text(column));
    const auto length = std::min<qsizetype>(bytes.size(), size - 1);
    std::memcpy(text, bytes.constData(), static_cast<std::size_t>(length));
    text[length] = '\0';
}

std::intptr_t ListControl::GetItemData(int row) const {
    QTreeWidgetItem* item = Item(row);
    return item ? static_cast<std::intptr_t>(item->data(0, kItemDataRole).value<qintptr>()) : 0;
}

void ListControl::DeleteItem(int row) {
    delete tree_->takeTopLevelItem(row);
}

void ListControl::DeleteAllItems() {
    tree_->clear();
}

bool ListControl::SortItems(ListCompareFunc compare, std::intptr_t value) {
    QTreeWidgetItem* current = tree_->currentItem();
    QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    QList<QTreeWidgetItem*> rows = tree_->invisibleRootItem()->takeChildren();
    auto dataOf = [](const QTreeWidgetItem* item) {
        return static_cast<std::intptr_t>(item->data(0, kItemDataRole).value<qintptr>());
    };
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(dataOf(a), dataOf(b), value) < 0;
    });
    tree_->addTopLevelItems(rows);
    if (current != nullptr) {
        tree_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    for (QTreeWidgetItem* item : selected) {
        item->setSelected(true);
    }
    return true;
}

int ListControl::SelectedFocusedRow() const {
    QTreeWidgetItem* current = tree_->currentItem();
    if (current == nullptr || !current->isSelected()) {
        return -1;
    }
    return tree_->indexOfTopLevelItem(current);
}

void ListControl::SelectAndFocus(int row) {
    QTreeWidgetItem* item = Item(row);
    if (item == nullptr) {
        return;
    }
    // Focusing a row does not scroll the list (nor, before the list is shown, make Qt
    // scroll to it when it is); callers scroll on their own.
    const bool autoScroll = tree_->hasAutoScroll();
    tree_->setAutoScroll(false);
    tree_->setCurrentItem(item);
    item->setSelected(true);
    tree_->setAutoScroll(autoScroll);
}

void ListControl::SetRedraw(bool on) {
    tree_->setUpdatesEnabled(on);
}

void ListControl::RepaintNow() {
    tree_->viewport()->repaint();
}

QTreeWidgetItem* ListControl::Item(int row) const {
    return row >= 0 && row < tree_->topLevelItemCount() ? tree_->topLevelItem(row) : nullptr;
}
