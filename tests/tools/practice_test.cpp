// The generator's practice and log: the same seed gives the same practice, and the shapes
// the report and the benchmarks rely on hold (families, definitions, insurance, the mix of
// log records, dates and entry ids).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "practice_log.h"
#include "practice_model.h"
#include "qlm32.h"

namespace dbtool {
namespace {

PracticeOptions SmallPractice(std::uint64_t seed) {
    PracticeOptions options;
    options.seed = seed;
    // The family test depends on this number: at one patient per 20 records, 30000 records give
    // the 1500 patients it asserts.
    options.logRecords = 30000;
    options.days = 90;
    options.firstDay = QLM_DateIn(2020, 1, 1);
    return options;
}

// Everything the generator produced, as one text, to compare two runs.
std::string Describe(const PracticeOptions& options) {
    const PracticeModel model = BuildPractice(options);
    std::string text;
    for (const PatientModel& p : model.patients) {
        text += std::to_string(p.patientId) + p.lastName + p.firstName + p.middleInitial +
                std::to_string(p.guarantorId) + "/" + std::to_string(p.coverageId) + ";";
    }
    for (const CoverageModel& c : model.coverages) {
        text += std::to_string(c.planId) + "," + std::to_string(c.secondaryCoverageId) + ";";
    }
    for (const CodeModel& c : model.codes) {
        text += c.codeText + c.description + std::to_string(c.fee) + ";";
    }
    // The log is generated from the finished model, so its entries depend on the patients and
    // codes built above as well as on the options.
    LogGenerator log(model, options);
    LogEntry e;
    while (log.Next(e)) {
        // recordType is a char and is appended to a string as a letter; payClass and subType go
        // through std::to_string so that they appear as digits.
        text += std::to_string(e.entryId) + e.recordType + std::to_string(e.procDate) + "," +
                std::to_string(e.patientId) + "," + std::to_string(e.linkId) + "," +
                std::to_string(e.payClass) + "," + std::to_string(e.subType) + e.providerId +
                std::to_string(e.amount) + e.surfaceText + ";";
    }
    return text;
}

TEST(Practice, TheSameSeedGivesTheSamePractice) {
    const std::string first = Describe(SmallPractice(11));
    EXPECT_EQ(first, Describe(SmallPractice(11)));
    // Without this, a generator that ignored its seed would pass the line above.
    EXPECT_NE(first, Describe(SmallPractice(12)));
}

TEST(Practice, FamiliesAccountsResourcesAndLists) {
    const PracticeModel model = BuildPractice(SmallPractice(3));
    ASSERT_EQ(model.patients.size(), 1500u);  // one per 20 log records
    std::map<std::int32_t, int> familySize;
    for (const PatientModel& p : model.patients) {
        ++familySize[p.guarantorId];
        // Patient ids are positions counted from 1, and a guarantor is their own guarantor, so
        // families do not chain. For guarantorId 7 the check looks at patients[6], whose
        // guarantorId must be 7 too.
        EXPECT_EQ(model.patients[p.guarantorId - 1].guarantorId, p.guarantorId);
    }
    // Compared before the loop below, because familySize[...] adds a zero entry for a guarantor it
    // does not know. Such an account then fails the lower bound of 1.
    ASSERT_EQ(model.accounts.size(), familySize.size());
    for (const AccountModel& a : model.accounts) {
        EXPECT_GE(familySize[a.guarantorId], 1);
        EXPECT_LE(familySize[a.guarantorId], 5);
        EXPECT_GE(a.billingType, 1);
        EXPECT_LE(a.billingType, 8);
    }
    // An average strictly between 2 and 3 means 501 to 749 families for the 1500 patients.
    const double perFamily = 1500.0 / static_cast<double>(familySize.size());
    EXPECT_GT(perFamily, 2.0);
    EXPECT_LT(perFamily, 3.0);

    std::set<std::pair<int, int>> resourceKinds;  // (kind, class) with an active and inactive
    int inactive = 0;
    for (const ResourceModel& r : model.resources) {
        resourceKinds.insert({r.kind, r.providerClass});
        inactive += r.inactive != 0 ? 1 : 0;
    }
    EXPECT_TRUE(resourceKinds.count({1, 0}) && resourceKinds.count({1, 1}) &&
                resourceKinds.count({2, 0}) && resourceKinds.count({3, 0}));
    EXPECT_GT(inactive, 0);

    std::set<int> schemes;
    for (const CodeModel& c : model.codes) {
        schemes.insert(c.toothScheme);
    }
    EXPECT_EQ(schemes, (std::set<int>{0, 1, 2, 3, 4}));

    std::map<int, int> definitionsOfType;
    int signed_ = 0;
    for (const DefinitionModel& d : model.definitions) {
        ++definitionsOfType[d.defType];
        signed_ += (d.defText[0] == '-' || d.defText[0] == '+') ? 1 : 0;
    }
    EXPECT_EQ(definitionsOfType[1], 8);
    // The totals the model states must agree with the rows it holds: type 6 with paymentTypes,
    // type 9 with adjustmentTypes.
    EXPECT_EQ(definitionsOfType[6], model.paymentTypes);
    EXPECT_EQ(definitionsOfType[9], model.adjustmentTypes);
    EXPECT_GT(signed_, 0);

    int secondary = 0, negativeSecondary = 0, noPlan = 0;
    for (const CoverageModel& c : model.coverages) {
        // A positive secondary id refers to a coverage, counted from 1, and must lie within the
        // list. Negative ids and plan ids of zero or below refer to nothing, yet the sample must
        // contain some of each.
        if (c.secondaryCoverageId > 0) {
            ++secondary;
            EXPECT_LE(c.secondaryCoverageId, static_cast<int>(model.coverages.size()));
        }
        negativeSecondary += c.secondaryCoverageId < 0 ? 1 : 0;
        noPlan += c.planId <= 0 ? 1 : 0;
    }
    EXPECT_GT(secondary, 0);
    EXPECT_GT(negativeSecondary, 0);
    EXPECT_GT(noPlan, 0);
}

TEST(Practice, TheLogMixesEveryKindInEntryOrder) {
    const PracticeOptions options = SmallPractice(5);
    const PracticeModel model = BuildPractice(options);
    LogGenerator log(model, options);
    LogEntry e;
    // Starting from 0 makes the first entry id 1. With each id one above the last, the final
    // comparison with logRecords also proves the number of entries.
    std::int32_t lastId = 0;
    DateNum lastEntry = options.firstDay;
    std::map<char, int> types;
    std::map<int, int> payClasses;
    int lateProcedures = 0, insuranceProcedures = 0, namedMember = 0;
    while (log.Next(e)) {
        EXPECT_EQ(e.entryId, lastId + 1);
        lastId = e.entryId;
        EXPECT_GE(e.entryDate, lastEntry);
        // The end is exclusive: with 90 days the last possible entry date is firstDay + 89, and
        // the check after the loop requires that the log reaches it.
        EXPECT_LT(e.entryDate, options.firstDay + options.days);
        lastEntry = e.entryDate;
        EXPECT_LE(e.procDate, e.entryDate);
        // A procedure may be dated before its entry, even before firstDay, but not before day 1,
        // the lowest day number that is a date.
        EXPECT_GE(e.procDate, 1);
        lateProcedures += e.procDate < e.entryDate ? 1 : 0;
        EXPECT_FALSE(e.providerId.empty());
        // Four characters are what the providerId field of ProcLog can hold.
        EXPECT_LE(e.providerId.size(), 4u);
        ++types[e.recordType];
        if (e.recordType == 'Z') {
            ++payClasses[e.payClass];
            // Payments (1) and adjustments (2) are posted to the guarantor's own patient id. A
            // nonzero linkId is optional here, and the log must contain some.
            if (e.payClass == 1 || e.payClass == 2) {
                EXPECT_EQ(e.patientId, e.guarantorId);
                EXPECT_GE(e.subType, 1);
                namedMember += e.linkId != 0 ? 1 : 0;
            }
        } else {
            // Outside the 'Z' records linkId must lie between 1 and the number of codes, and the
            // guarantor must be the one the patient has in the model.
            EXPECT_GE(e.linkId, 1);
            EXPECT_LE(e.linkId, static_cast<int>(model.codes.size()));
            EXPECT_EQ(model.patients[e.patientId - 1].guarantorId, e.guarantorId);
            insuranceProcedures += e.payClass == 3 ? 1 : 0;
        }
    }
    EXPECT_EQ(lastId, options.logRecords);
    EXPECT_EQ(lastEntry, options.firstDay + options.days - 1);
    // A type that did not occur is looked up as 0 and fails with its letter in the message.
    for (const char type : std::string("fZ_deijklmn")) {
        EXPECT_GT(types[type], 0) << type;
    }
    EXPECT_GT(types['c'] + types['x'], 0);  // statuses the report does not name
    // More than 15000 of the 30000 records must be of type 'f'.
    EXPECT_GT(types['f'], static_cast<int>(options.logRecords / 2));
    for (int payClass = 0; payClass <= 8; ++payClass) {
        EXPECT_GT(payClasses[payClass], 0) << payClass;
    }
    EXPECT_GT(payClasses[1], payClasses[2]);  // payments outnumber adjustments
    EXPECT_GT(lateProcedures, 0);
    EXPECT_GT(insuranceProcedures, 0);
    EXPECT_GT(namedMember, 0);
}

}  // namespace
}  // namespace dbtool
