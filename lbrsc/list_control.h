// A report-style list control with the operations of the desktop's list view that the
// resource list control and the provider picker use, over a QTreeWidget. Each row carries
// one pointer-sized item data value; the adapter never owns what it points to.
#pragma once

#include <cstdint>

#include "qlm32.h"

class QTreeWidget;
class QTreeWidgetItem;

// The list view's comparison callback: the item data of two rows and the caller's value;
// negative, 0 or positive when the first row goes before, with or after the second.
using ListCompareFunc = int (*)(std::intptr_t data1, std::intptr_t data2, std::intptr_t value);

class ListControl {
  public:
    // The list control behind a window handle, or an invalid adapter when the handle names
    // no QTreeWidget. Valid as long as the widget lives.
    explicit ListControl(HWND window);
    explicit ListControl(QTreeWidget* tree) : tree_(tree) {}

    // Makes a tree widget behave as a fresh report-view list: no columns, no rows, no root
    // decoration, single selection of whole rows, clickable header, scrolling by rows, and
    // no ordering of its own (rows are ordered only by SortItems).
    static void Prepare(QTreeWidget* tree);

    bool valid() const { return tree_ != nullptr; }

    // Inserts a column before index (at the end when index is past the last). The width is
    // in pixels of the desktop's 8-point dialog font and is scaled to the list's font as the
    // dialog units are.
    void InsertColumn(int index, const char* text, int width);
    void SetFullRowSelect();

    int ItemCount() const;
    // Inserts a row before index (at the end when past the last) with its column-0 text and
    // item data; in a list of the template style kSortAscending the row goes to its place
    // in the order of the texts instead. Returns its index.
    int InsertItem(int index, const char* text, std::intptr_t data);
    void SetItemText(int row, int column, const char* text);
    // Copies at most size - 1 bytes of the cell's text into text, always terminated; an
    // empty text for a cell that does not exist.
    void GetItemText(int row, int column, char* text, int size) const;
    // The row's item data; 0 for a row that does not exist.
    std::intptr_t GetItemData(int row) const;
    void DeleteItem(int row);
    // Deletes every row without looking at its item data.
    void DeleteAllItems();

    // Orders the rows with compare over their item data; selection and focus stay with
    // their rows. Returns true when sorted.
    bool SortItems(ListCompareFunc compare, std::intptr_t value);

    // The row that is both selected and focused, or -1.
    int SelectedFocusedRow() const;
    // Selects and focuses a row without scrolling; a row that does not exist is ignored.
    void SelectAndFocus(int row);

    void SetRedraw(bool on);
    // Invalidates the whole list with its background erased and repaints it at once.
    void RepaintNow();

  private:
    QTreeWidgetItem* Item(int row) const;

    QTreeWidget* tree_ = nullptr;
};
