// The layer's process-wide state and the status refresh shared by all its operations.
#include "db/layer_status.h"

#include "desktop.h"

DbLayer dbLayer;

int16_t RefreshDbStatus() {
    DbStatus& status = dbLayer.status;
    status.lastResult = XRB_GetLastResultNum(dbLayer.session);
    status.lastError = XRB_GetLastErrorNum(dbLayer.session);
    status.lastFile = XRB_GetLastFileNum(dbLayer.session);
    return status.lastResult;
}

HWND ActiveWindow() {
    return GetActiveWindow();
}
