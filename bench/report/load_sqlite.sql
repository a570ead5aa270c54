-- The exported practice as plain SQLite tables with integer primary keys and an index on
-- the log's entry dates. Run from the folder of the exported CSV files.
CREATE TABLE ProcLog(patientId INTEGER, entryId INTEGER PRIMARY KEY, guarantorId INTEGER,
  recordType TEXT, procDate TEXT, linkId INTEGER, coverageId INTEGER, payClass INTEGER,
  subType INTEGER, providerId TEXT, amount TEXT, entryDate TEXT, toothCode1 INTEGER,
  toothCode2 INTEGER, surfaceText TEXT, toothCode3 INTEGER);
CREATE TABLE Patient(patientId INTEGER PRIMARY KEY, lastName TEXT, firstName TEXT,
  middleInitial TEXT);
CREATE TABLE Account(guarantorId INTEGER PRIMARY KEY, billingType INTEGER);
CREATE TABLE ProcCode(codeText TEXT, codeId INTEGER PRIMARY KEY, description TEXT,
  toothInfo1 INTEGER, toothInfo2 INTEGER);
CREATE TABLE Definition(defType INTEGER, defNumber INTEGER, defText TEXT,
  PRIMARY KEY(defType, defNumber)) WITHOUT ROWID;
.mode csv
.import --skip 1 ProcLog.csv ProcLog
.import --skip 1 Patient.csv Patient
.import --skip 1 Account.csv Account
.import --skip 1 ProcCode.csv ProcCode
.import --skip 1 Definition.csv Definition
-- Amounts in hundredths, as the report holds them, so the query can print them exactly.
ALTER TABLE ProcLog ADD COLUMN cents INTEGER;
UPDATE ProcLog SET cents = CAST(round(CAST(amount AS REAL) * 100) AS INTEGER);
CREATE INDEX ProcLogByEntryDate ON ProcLog(entryDate, entryId);
ANALYZE;
