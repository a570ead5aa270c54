// The dialog templates of the program as data: each dialog's caption, place, size and font
// and its controls in resource order (which is also the Tab order). The builder makes a
// QDialog from one of them; the dialog procedures find controls by their numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// What a control is; the styles below refine it.
enum class ControlKind : std::uint8_t {
    GroupBox,     // a frame with a title; never takes the focus
    Static,       // a text label (left-aligned unless kRightAligned)
    Edit,         // a one-line edit field
    PushButton,   // a push button
    CheckBox,     // a check box (automatic with kAuto)
    RadioButton,  // a radio button (automatic with kAuto); grouped by kGroup
    ListBox,      // a list of text lines
    ListView      // a list with columns (report view)
};

// Whether a control of that kind can take the focus.
constexpr bool TakesFocus(ControlKind kind) {
    return kind != ControlKind::GroupBox && kind != ControlKind::Static;
}

// Styles of a control, as bits.
enum ControlStyle : std::uint32_t {
    kTabStop = 1u << 0,               // the Tab key stops here
    kGroup = 1u << 1,                 // starts a group: radio buttons up to the next kGroup
                                      // control form one group
    kAuto = 1u << 2,                  // a check box or radio button that checks itself
    kDefaultButton = 1u << 3,         // the button Enter presses
    kSunken = 1u << 4,                // a static text with a sunken border
    kRightAligned = 1u << 5,          // a static text aligned to the right
    kBorder = 1u << 6,                // a border around an edit field or a list
    kAutoHScroll = 1u << 7,           // an edit field that scrolls horizontally
    kSorted = 1u << 8,                // a list box that keeps its lines sorted
    kNotify = 1u << 9,                // a list box that tells its dialog of selection and
                                      // double-clicks
    kVScroll = 1u << 10,              // a vertical scroll bar when the lines need one
    kReportView = 1u << 11,           // a list view in report view (columns with a header)
    kSingleSelection = 1u << 12,      // a list view with at most one selected row
    kShowSelectionAlways = 1u << 13,  // a list view that shows its selection without focus
    kSortAscending = 1u << 14         // a list view whose rows are kept in ascending order
};

// One control. Positions and sizes are in dialog units of the dialog's font; a number of
// -1 marks a label or frame that the code never addresses.
struct ControlTemplate {
    int number;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    std::uint32_t styles;
};

// One dialog: a modal frame with caption and system menu. Place and size are in dialog
// units; the place is relative to the owner's top left (the screen's without an owner).
struct DialogTemplate {
    const char* name;
    const char* caption;
    int x, y, width, height;
    int fontPointSize;
    const char* fontFace;
    std::span<const ControlTemplate> controls;
};

// The resource names of the program's dialogs.
inline constexpr char kOptionsDialogName[] = "IDD_TALLYRUNOPTIONS";
inline constexpr char kFindDefinitionDialogName[] = "LB_DLG_FIND_DEF";
inline constexpr char kSelectResourceDialogName[] = "LB_DLG_SELECT_RSC";

// The template of that resource name (compared exactly), or nullptr when there is none.
// Templates are constants that live for the whole process.
const DialogTemplate* FindDialogTemplate(std::string_view name);
