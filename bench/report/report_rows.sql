-- The report's rows as one SQL join over the exported practice: what a user would run in
-- place of the report. :from and :to are the first and last entry day (YYYY-MM-DD).
SELECT
  strftime('%m/%d/%Y', l.procDate),
  strftime('%m/%d/%Y', l.entryDate),
  printf('%2d', coalesce(a.billingType, 0)),
  coalesce(g.lastName, '') || CASE WHEN coalesce(g.firstName, '') <> '' THEN ', ' || g.firstName ELSE '' END
    || CASE WHEN coalesce(g.middleInitial, '') <> '' THEN ' ' || substr(g.middleInitial, 1, 1) ELSE '' END,
  coalesce(p.lastName, '') || CASE WHEN coalesce(p.firstName, '') <> '' THEN ', ' || p.firstName ELSE '' END
    || CASE WHEN coalesce(p.middleInitial, '') <> '' THEN ' ' || substr(p.middleInitial, 1, 1) ELSE '' END,
  CASE WHEN l.recordType IN ('f', 'i', 'd', 'e', 'm') THEN coalesce(c.codeText, '') ELSE ' ' END,
  CASE WHEN l.recordType = 'Z' AND l.payClass <> 3 THEN
         CASE l.payClass
           WHEN 0 THEN CASE WHEN l.subType <> 0 THEN 'Initial Balance' ELSE '------ Balance Forward ------' END
           WHEN 1 THEN coalesce(d.defText, '') WHEN 2 THEN coalesce(d.defText, '')
           WHEN 4 THEN 'Finance Charge' WHEN 5 THEN 'PAYCLASS_PAYBOOK'
           WHEN 6 THEN 'PAYCLASS_PREAUTHOR' WHEN 7 THEN 'Special Adj' WHEN 8 THEN 'Late Charge'
           ELSE 'Unknown PAYCLASS=[' || l.payClass || ']' END
       WHEN l.payClass = 3 THEN 'Insurance Payment'
       WHEN l.recordType = 'f' THEN coalesce(c.description, '')
       ELSE CASE l.recordType
           WHEN '_' THEN 'IDD_S_PRE_AUTH' WHEN 'd' THEN 'IDD_S_EXISTING'
           WHEN 'e' THEN 'IDD_S_EXIST_THIS_PROV' WHEN 'i' THEN 'IDD_TREATMENTPLAN1'
           WHEN 'j' THEN 'IDD_TREATMENTPLAN2' WHEN 'k' THEN 'IDD_TREATMENTPLAN3'
           WHEN 'l' THEN 'IDD_PERIO_CHARTING' WHEN 'm' THEN 'IDD_CONDITION'
           WHEN 'n' THEN 'IDD_PRIM_PERM' ELSE '????????????????????' END
  END,
  CASE WHEN l.recordType = 'f' AND l.payClass <> 3 THEN
         CASE c.toothInfo1
           WHEN 1 THEN CASE WHEN l.toothCode1 BETWEEN 1 AND 32 THEN CAST(l.toothCode1 AS TEXT)
                            WHEN l.toothCode1 BETWEEN 33 AND 52 THEN char(65 + l.toothCode1 - 33)
                            ELSE '' END
           WHEN 2 THEN CASE WHEN l.toothCode2 BETWEEN 1 AND 4 THEN substr('URULLLLR', 2 * l.toothCode2 - 1, 2) ELSE '' END
           WHEN 3 THEN CASE l.toothCode2 WHEN 1 THEN 'U' WHEN 2 THEN 'L' ELSE '' END
           WHEN 4 THEN CASE WHEN l.toothCode2 BETWEEN 1 AND 6 THEN 'S' || l.toothCode2 ELSE '' END
           ELSE '' END
       ELSE '' END,
  CASE WHEN l.recordType = 'f' AND l.payClass <> 3 THEN substr(coalesce(l.surfaceText, ''), 1, 9) ELSE '' END,
  CASE WHEN l.cents < 0 THEN '-' ELSE '' END || printf('%,d.%02d', abs(l.cents) / 100, abs(l.cents) % 100),
  l.providerId
FROM ProcLog l
LEFT JOIN Patient p ON p.patientId = CASE
    WHEN l.recordType = 'Z' AND l.payClass IN (1, 2) AND l.linkId <> 0 THEN l.linkId
    WHEN l.recordType = 'Z' AND l.payClass IN (1, 2) THEN l.guarantorId
    ELSE l.patientId END
LEFT JOIN Patient g ON g.patientId = l.guarantorId
LEFT JOIN Account a ON a.guarantorId = l.guarantorId
LEFT JOIN ProcCode c ON c.codeId = l.linkId
LEFT JOIN Definition d ON l.recordType = 'Z' AND l.payClass IN (1, 2)
    AND d.defType = CASE l.payClass WHEN 1 THEN 6 ELSE 9 END AND d.defNumber = l.subType
WHERE l.entryDate BETWEEN :from AND :to
ORDER BY l.entryDate, l.entryId;
