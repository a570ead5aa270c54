// The exclusive-use probe of a report command, its stop message and the session end.
#include "report/exclusive_use.h"

#include "db/db_layer.h"
#include "db/sessions.h"
#include "db/table_desc.h"
#include "db/tables.h"
#include "desktop.h"

bool ClaimDatabaseForReport(HWND owner) {
    if (DbOpenTable(LockProbeTable) == 0) {
        return true;
    }
    MessageBox(owner, ProbeRefusedText(dbLayer.status.lastError), "Daybrook",
               QLM_MB_OK | QLM_MB_ICONHAND);
    DbEndSession();
    return false;
}

void EndReportSession() {
    CloseTable(LockProbeTable);
    DbEndSession();
}
