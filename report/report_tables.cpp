// The report's tables in their opening and closing orders.
#include "report/report_tables.h"

#include "db/table_desc.h"
#include "db/tables.h"

namespace {

constexpr const TableDesc* kOpenOrder[] = {&ProcLogTable,    &PatientTable, &ProcCodeTable,
                                           &DefinitionTable, &AccountTable, &CoverageTable,
                                           &InsPlanTable};
// Not the reverse of the opening order. Both lists must name the same tables: one added to
// kOpenOrder alone would never be closed here.
constexpr const TableDesc* kCloseOrder[] = {&CoverageTable, &AccountTable,  &ProcLogTable,
                                            &PatientTable,  &ProcCodeTable, &DefinitionTable,
                                            &InsPlanTable};

}  // namespace

bool OpenReportTables() {
    for (const TableDesc* table : kOpenOrder) {
        if (OpenTable(*table) == 0) {
            // The tables opened before the failing one stay open; CloseReportTables, which goes
            // through the whole list, is what releases them.
            return false;
        }
    }
    return true;
}

void CloseReportTables() {
    for (const TableDesc* table : kCloseOrder) {
        CloseTable(*table);
    }
}
