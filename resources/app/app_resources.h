// The main window's resources: the menu TALLYRUNM, the program's string table and the icon
// TALLYRUN. The menu and strings are data tables; the icon comes from Qt's resource system.
#pragma once

#include <span>

class QIcon;

// String numbers of the program's string table.
inline constexpr int kStringBackupCaption = 13400;
inline constexpr int kStringBackupWarning = 13401;

// Command numbers of the main window.
inline constexpr int kCommandGenerateReport = 1001;
inline constexpr int kCommandOptionsDialog = 1002;  // on no menu; reachable by sending it

// One command of a menu bar that runs at once (no drop-down).
struct MenuCommand {
    int command;
    const char* text;  // '&' marks the mnemonic
};

// The menu TALLYRUNM: the bar's commands, in order. Static data, valid for the whole process.
std::span<const MenuCommand> TallyRunMenu();

// Copies the string number of the program's string table into buffer (size bytes, cut to fit
// and always terminated when size > 0). Returns the number of characters copied, 0 when the
// table has no such string (buffer then holds an empty text).
int LoadProgramString(int number, char* buffer, int size);

// The program's icon TALLYRUN. Needs a QGuiApplication.
QIcon ProgramIcon();
