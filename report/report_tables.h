// Internal to the report run: the seven tables a report reads, opened and closed in the
// orders the program keeps, by the run and by each report job in its own session.
#pragma once

// Opens the tables in the order ProcLog, Patient, ProcCode, Definition, Account, Coverage,
// InsPlan through OpenTable, which tells the user of a failure; stops at the first that
// fails. Returns false then.
bool OpenReportTables();

// Closes all seven through CloseTable (those never opened do nothing), in the order
// Coverage, Account, ProcLog, Patient, ProcCode, Definition, InsPlan.
void CloseReportTables();
