// The main window's menu, string table and icon.
#include "resources/app/app_resources.h"

#include <QIcon>
#include <cstring>

namespace {

// The span from TallyRunMenu points straight into this array, so its static storage is what keeps
// the span valid.
constexpr MenuCommand kTallyRunMenu[] = {{kCommandGenerateReport, "&Generate Report"}};

struct ProgramString {
    int number;
    const char* text;
};

constexpr ProgramString kStringTable[] = {
    {kStringBackupCaption, "Corvane Utilities"},
    {kStringBackupWarning,
     "It is strongly recommended to BACKUP the\nDatabase and contact Support before "
     "continuing!\nA current, up to the minute BACKUP is recommended\nbefore running any "
     "Utility.\n\nNote: If you do not backup your database, data\ncorruption can result if "
     "there is an unexpected\nsystem problem, such as a power failure."},
};

}  // namespace

std::span<const MenuCommand> TallyRunMenu() {
    return kTallyRunMenu;
}

int LoadProgramString(int number, char* buffer, int size) {
    if (size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    // The first entry with a matching number wins, so numbers must stay unique, while the order of
    // entries is free.
    for (const ProgramString& entry : kStringTable) {
        if (entry.number == number) {
            // One byte is kept back for the terminator: with size 10, the 17 characters of
            // "Corvane Utilities" are cut to "Corvane U" and 9 is returned.
            const size_t length = std::min(std::strlen(entry.text), static_cast<size_t>(size - 1));
            std::memcpy(buffer, entry.text, length);
            buffer[length] = '\0';
            return static_cast<int>(length);
        }
    }
    return 0;
}

QIcon ProgramIcon() {
    // Registers the compiled-in resource data before the path below is looked up; a linker may
    // otherwise drop that data from a static library.
    Q_INIT_RESOURCE(app_resources);
    return QIcon(QStringLiteral(":/icons/TALLYRUN.png"));
}
