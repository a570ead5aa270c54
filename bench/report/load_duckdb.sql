-- The exported practice as DuckDB tables, typed as the SQLite ones (dates as dates). No keys
-- or indexes: DuckDB joins by hashing and skips row groups by their min/max, not by indexes.
-- Run from the folder of the exported CSV files.
CREATE TABLE ProcLog(patientId INTEGER, entryId INTEGER, guarantorId INTEGER,
  recordType TEXT, procDate DATE, linkId INTEGER, coverageId INTEGER, payClass INTEGER,
  subType INTEGER, providerId TEXT, amount DECIMAL(18, 2), entryDate DATE, toothCode1 INTEGER,
  toothCode2 INTEGER, surfaceText TEXT, toothCode3 INTEGER);
CREATE TABLE Patient(patientId INTEGER, lastName TEXT, firstName TEXT, middleInitial TEXT);
CREATE TABLE Account(guarantorId INTEGER, billingType INTEGER);
CREATE TABLE ProcCode(codeText TEXT, codeId INTEGER, description TEXT, toothInfo1 INTEGER,
  toothInfo2 INTEGER);
CREATE TABLE Definition(defType INTEGER, defNumber INTEGER, defText TEXT);
COPY ProcLog FROM 'ProcLog.csv' (HEADER true);
COPY Patient FROM 'Patient.csv' (HEADER true);
COPY Account FROM 'Account.csv' (HEADER true);
COPY ProcCode FROM 'ProcCode.csv' (HEADER true);
COPY Definition FROM 'Definition.csv' (HEADER true);
-- Amounts in hundredths, as the report holds them, so the query can print them exactly.
ALTER TABLE ProcLog ADD COLUMN cents BIGINT;
UPDATE ProcLog SET cents = CAST(amount * 100 AS BIGINT);
