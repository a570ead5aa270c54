// The generator's model of a synthetic practice: families, accounts, resources, codes,
// definitions, insurance and fee schedule names, built from a seed. The log comes from
// practice_log.h; practice_records.h turns both into table records. Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlm32.h"

namespace dbtool {

struct PracticeOptions {
    std::uint64_t seed = 1;
    std::int64_t logRecords = 1000;
    std::int32_t days = 30;
    std::int32_t patients = 0;  // 0: one patient for every 20 log records, at least 10
    std::int32_t codes = 0;     // 0: one code for every 50 log records, 20 to 2,000
    DateNum firstDay = 0;       // the first entry day (required)
};

struct PatientModel {
    std::int32_t patientId = 0;
    std::int32_t guarantorId = 0;  // the family's guarantor; equal to patientId for them
    std::string lastName, firstName, middleInitial;
    std::int32_t coverageId = 0;  // the primary coverage, 0 when uninsured
};

struct AccountModel {
    std::int32_t guarantorId = 0;
    std::uint8_t billingType = 1;
};

// Providers (kind 1), staff members (2) and operatories (3) of the resource table.
struct ResourceModel {
    std::uint8_t kind = 1;
    std::string id;  // 1..4 characters
    std::int16_t feeSchedule = 0;
    std::string lastName, firstName, middleInitial, title;
    std::uint8_t providerClass = 0;  // 0 primary, 1 secondary
    std::string idNumber;
    std::uint8_t inactive = 0;
};

struct CodeModel {
    std::int32_t codeId = 0;
    std::string codeText, description;
    std::uint8_t toothScheme = 0;  // 0 none, 1 tooth, 2 quadrant, 3 arch, 4 sextant
    std::uint8_t toothInfo2 = 0;
    std::int32_t fee = 0;      // hundredths
    bool restorative = false;  // takes surfaces
};

struct DefinitionModel {
    std::uint8_t defType = 0;
    std::uint8_t defNumber = 0;
    std::string defText;
};

struct CoverageModel {
    std::int32_t coverageId = 0;
    std::int32_t planId = 0;               // a few 0, negative or naming no plan
    std::int32_t secondaryCoverageId = 0;  // a few negative
};

struct PlanModel {
    std::int32_t planId = 0;
    std::string planName;
};

struct FeeScheduleNameModel {
    std::int16_t number = 0;
    std::string name;
};

struct PracticeModel {
    std::vector<PatientModel> patients;  // patientId = index + 1
    std::vector<AccountModel> accounts;  // one per guarantor
    std::vector<ResourceModel> resources;
    std::vector<CodeModel> codes;  // codeId = index + 1
    std::vector<DefinitionModel> definitions;
    std::vector<CoverageModel> coverages;
    std::vector<PlanModel> plans;
    std::vector<FeeScheduleNameModel> feeSchedules;
    // Definition numbers that exist for pay classes 1 (type 6) and 2 (type 9).
    std::uint8_t paymentTypes = 0;
    std::uint8_t adjustmentTypes = 0;
};

// The sizes the options ask for, with the defaults filled in.
std::int32_t PatientCount(const PracticeOptions& options);
std::int32_t CodeCount(const PracticeOptions& options);

// Builds everything but the log; the same options give the same model.
PracticeModel BuildPractice(const PracticeOptions& options);

}  // namespace dbtool
