// The header, totals, filters and description rules of the report, and the record views
// they read through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/records.h"
#include "report/report_texts.h"
#include "tests/support/record_builder.h"

namespace {

using daybrook::testing::RecordBuilder;

// A procedure-log entry by field name: a charted procedure ('f') unless told otherwise.
RecordBuilder Log(char recordType = 'f', int payClass = 0, int subType = 0) {
    // The builder is returned rather than a finished record, so a test can chain further Set calls
    // before As turns it into a view. With its defaults, plain Log() is an 'f' entry of pay class
    // 0, which Describe answers with the procedure code's own description.
    RecordBuilder log("ProcLog");
    log.Set("recordType", recordType).Set("payClass", payClass).Set("subType", subType);
    return log;
}

// Starts from DefaultReportOptions and replaces the kind, the insurance switch, the dates and the
// provider bounds. The date kind and the billing types keep their defaults, which the header test
// expects to print as "Entry Date Range" and "<ALL> to <ALL>", so a change of those defaults shows
// up there.
ReportOptions Options(RecordKind recordKind, int includeInsurance) {
    ReportOptions options = DefaultReportOptions();
    options.recordKind = recordKind;
    options.includeInsurance = includeInsurance;
    options.fromDate = QLM_DateIn(2024, 3, 5);
    options.toDate = QLM_DateIn(2024, 12, 31);
    std::strcpy(options.fromProvider, "<ALL>");
    std::strcpy(options.toProvider, "<ALL>");
    return options;
}

// The titles carry no line end, because the test below appends either a bare newline or the four
// insurance titles and then the newline.
constexpr std::string_view kColumns =
    "P-Date\tE-Date\tBT\tGuarantor\tPatient\tProcedure Code\tDescription\tTH\tSurf\tAmt\tProv";

// The whole header is compared for equality, so the layout is fixed along with the wording: the
// title line with its ranges, the kind line, an empty line and the column titles.
TEST(ReportHeader, RepeatsTheOptions) {
    struct Case {
        RecordKind recordKind;
        int includeInsurance;
        std::string_view kindLine;
    };
    // Insurance is switched on for the ledger kind alone, where it has to change two places
    // together: the end of the kind line and the list of columns.
    const Case cases[] = {
        {RecordKind::All, 0, "All"},
        {RecordKind::AllButSpecial, 0, "All, except Special Adj and Init Bal"},
        {RecordKind::SpecialAdjustments, 0, "Special Adjustments Only"},
        {RecordKind::InitialBalances, 0, "Initial Balances Only"},
        {RecordKind::LedgerTransactions, 0, "Ledger Transactions Only"},
        {RecordKind::LedgerTransactions, 1,
         "Ledger Transactions Only - Include Insurance Information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindLine);
        const std::string columns =
            std::string(kColumns) + (c.includeInsurance == 1
                                         ? "\tPr Ins Plan\tPr Ins ID\tSec Ins Plan\tSec Ins ID\n"
                                         : "\n");
        EXPECT_EQ(ComposeHeader(Options(c.recordKind, c.includeInsurance)),
                  "Procedure Log Report\tEntry Date Range 03/05/2024 - 12/31/2024\t"
                  "Providers: <ALL> to <ALL>\tBilling Type: <ALL> to <ALL>\n" +
                      std::string(c.kindLine) + "\n\n" + columns);
    }
}

// Each bound is printed independently of its partner: billing types 3 and 0 give "3 to <ALL>", and
// 0 and 12 give "<ALL> to 12", so 0 stands for no bound on either side.
TEST(ReportHeader, NamesTheDateKindAndTheBounds) {
    ReportOptions options = Options(RecordKind::All, 0);
    options.dateKind = DateKind::Procedure;
    std::strcpy(options.fromProvider, "DR1");
    std::memcpy(options.toProvider, "ABCDEFGH", 8);  // no terminator: never read past it
    options.fromBillingType = 3;
    const std::string firstLine =
        "Procedure Log Report\tProcedure Date Range 03/05/2024 - 12/31/2024\t"
        "Providers: DR1 to ABCDEFGH\tBilling Type: 3 to <ALL>\n";
    // Only the first line is compared, since the kind line and the titles are covered by the test
    // above. The newline that ends firstLine proves that nothing follows the billing types.
    EXPECT_EQ(ComposeHeader(options).substr(0, firstLine.size()), firstLine);
    options.dateKind = DateKind::Entry;
    options.fromBillingType = 0;
    options.toBillingType = 12;
    EXPECT_NE(ComposeHeader(options).find("\tEntry Date Range "), std::string::npos);
    EXPECT_NE(ComposeHeader(options).find("Billing Type: <ALL> to 12\n"), std::string::npos);
}

// Exact equality makes a line end after the last bracket fail, and shows that a count of zero is
// still printed as [0]. The two leading newlines belong to the totals themselves.
TEST(ReportTotals, EndRightAfterTheSecondBracket) {
    EXPECT_EQ(ComposeTotals(31, 0), "\n\nDays Read = [31]\nProcedure Log Records Read = [0]");
}

// Runs each entry through all five record kinds. The type matters as much as the numbers: sub-type
// 1 makes a 'Z' entry of pay class 0 an initial balance, while a 'd' entry with the same numbers
// passes only the first two kinds.
TEST(RecordKindFilter, AdmitsWhatEachKindNames) {
    struct Case {
        char type;
        int payClass;
        int subType;
        const char* passes;  // for the record kinds in their order, '1' = passes
    };
    // Read a row's digits against kinds below. For 'Z' with pay class 7, "10100" means that All
    // and SpecialAdjustments admit it and the other three refuse it. For 'Z' with pay class 0 and
    // sub-type 1, "10010" means All and InitialBalances.
    const Case cases[] = {
        {'f', 0, 0, "11001"}, {'f', 7, 0, "11001"}, {'Z', 0, 0, "11000"}, {'Z', 0, 1, "10010"},
        {'Z', 0, 2, "11000"}, {'Z', 1, 0, "11001"}, {'Z', 2, 0, "11001"}, {'Z', 3, 0, "11001"},
        {'Z', 4, 0, "11001"}, {'Z', 5, 0, "11000"}, {'Z', 6, 0, "11000"}, {'Z', 7, 0, "10100"},
        {'Z', 8, 0, "11001"}, {'Z', 9, 0, "11000"}, {'d', 3, 0, "11000"}, {'d', 0, 1, "11000"},
    };
    // This order gives the digits in passes their meaning. A kind that is added or moved here
    // needs the same change in every string above and in the loop's limit of 5.
    const RecordKind kinds[] = {RecordKind::All, RecordKind::AllButSpecial,
                                RecordKind::SpecialAdjustments, RecordKind::InitialBalances,
                                RecordKind::LedgerTransactions};
    for (const Case& c : cases) {
        const auto log = Log(c.type, c.payClass, c.subType).As<ProcLogRecord>();
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_EQ(PassesRecordKind(kinds[kind], log), c.passes[kind] == '1')
                << c.type << " pay class " << c.payClass << " sub-type " << c.subType << " kind "
                << kind;
        }
    }
}

// Both bounds are inclusive, and "<ALL>" on a side removes that side's bound. Otherwise the
// comparison is by byte value, so upper and lower case differ: 'C' sorts before 'b' and falls
// outside "b" to "d".
TEST(ProviderFilter, ComparesAsStrncmpOverFourCharacters) {
    struct Case {
        const char* from;
        const char* to;
        std::string_view id;
        bool passes;
    };
    // "ABCDE" admits "ABCD" because only four characters count; a fifth would put the ID below the
    // lower bound. The marker, however, must match in full and in case: "<ALL" and "<all>" are
    // ordinary bounds, so "<AL" is refused by the first, and "<ALM" by the second because 'A'
    // sorts before 'a'.
    const Case cases[] = {
        {"<ALL>", "<ALL>", "ZZZZ", true},
        {"<ALL>", "<ALL>", "", true},
        {"DR", "<ALL>", "DR1", true},
        {"<ALL>", "DR", "DR1", false},
        {"DR", "DR", "DR", true},
        {"B", "D", "A", false},
        {"B", "D", "C", true},
        {"B", "D", "E", false},
        {"b", "d", "C", false},
        {"<ALL", "<ALL>", "<ALL", true},
        {"<ALL", "<ALL>", "<AL", false},
        {"ABCD", "ABCD", "ABCD", true},
        {"ABCDE", "ABCDE", "ABCD", true},
        {"<all>", "<ALL>", "<alm", true},
        {"<all>", "<ALL>", "<ALM", false},
    };
    for (const Case& c : cases) {
        ReportOptions options = Options(RecordKind::All, 0);
        std::strcpy(options.fromProvider, c.from);
        std::strcpy(options.toProvider, c.to);
        EXPECT_EQ(PassesProvider(options, Log().Set("providerId", c.id).As<ProcLogRecord>()),
                  c.passes)
            << c.from << " to " << c.to << ": " << c.id;
    }
}

// Zero means no bound only in the options. A billing type of 0 on the account is compared like any
// other number: it fails a lower bound of 3, and passes once that bound is back to 0, with the
// upper bound still at 5. Both bounds are inclusive, as 3 and 5 show.
TEST(BillingTypeFilter, ZeroIsNoBound) {
    ReportOptions options = Options(RecordKind::All, 0);
    options.fromBillingType = 3;
    EXPECT_FALSE(PassesBillingType(options, 2));
    EXPECT_TRUE(PassesBillingType(options, 3));
    EXPECT_TRUE(PassesBillingType(options, 255));
    EXPECT_FALSE(PassesBillingType(options, 0));
    options.toBillingType = 5;
    EXPECT_TRUE(PassesBillingType(options, 5));
    EXPECT_FALSE(PassesBillingType(options, 6));
    options.fromBillingType = 0;
    EXPECT_TRUE(PassesBillingType(options, 0));
}

// Each field a view reads, set by name through the dictionary alone (the rest of the record
// zero) and read back through the view: a view that reads another place than the dictionary
// keeps the field at reads something else.
TEST(RecordViews, ReadEachFieldWhereTheDictionaryKeepsIt) {
    // The lambdas capture nothing, so they convert to plain function pointers, and int64_t is wide
    // enough to hold every field's value whatever type its view method returns.
    struct Case {
        const char* table;
        const char* field;
        int64_t value;
        int64_t (*read)(const RecordBuilder& record);
    };
    // No value is zero, because a view that reads the wrong place would then find the zero it
    // expects. The larger ones also need more than 16 bits: 70001 cut to 16 bits would read as
    // 4465. The negative amount shows that the sign survives.
    const Case cases[] = {
        {"ProcLog", "patientId", 70001,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().patientId(); }},
        {"ProcLog", "guarantorId", 70002,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().guarantorId(); }},
        {"ProcLog", "recordType", 'y',
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().recordType(); }},
        {"ProcLog", "procDate", 739000,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().procDate(); }},
        {"ProcLog", "linkId", 70003,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().linkId(); }},
        {"ProcLog", "coverageId", 70004,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().coverageId(); }},
        {"ProcLog", "payClass", 5,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().payClass(); }},
        {"ProcLog", "subType", 6,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().subType(); }},
        {"ProcLog", "amount", -70005,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().amount(); }},
        {"ProcLog", "entryDate", 739001,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().entryDate(); }},
        {"ProcLog", "toothCode1", 7,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().toothCode1(); }},
        {"ProcLog", "toothCode2", 8,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().toothCode2(); }},
        {"ProcLog", "toothCode3", 9,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcLogRecord>().toothCode3(); }},
        {"Account", "billingType", 10,
         [](const RecordBuilder& r) -> int64_t { return r.As<AccountRecord>().billingType(); }},
        {"ProcCode", "toothInfo1", 11,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcCodeRecord>().toothInfo1(); }},
        {"ProcCode", "toothInfo2", 12,
         [](const RecordBuilder& r) -> int64_t { return r.As<ProcCodeRecord>().toothInfo2(); }},
        {"Definition", "defType", 13,
         [](const RecordBuilder& r) -> int64_t { return r.As<DefinitionRecord>().defType(); }},
        {"Definition", "defNumber", 14,
         [](const RecordBuilder& r) -> int64_t { return r.As<DefinitionRecord>().defNumber(); }},
        {"Coverage", "planId", 70006,
         [](const RecordBuilder& r) -> int64_t { return r.As<CoverageRecord>().planId(); }},
        {"Coverage", "secondaryCoverageId", 70007,
         [](const RecordBuilder& r) -> int64_t {
             return r.As<CoverageRecord>().secondaryCoverageId();
         }},
    };
    // A new record for each case keeps exactly one field set, so a value left by an earlier case
    // cannot hide a wrong offset.
    for (const Case& c : cases) {
        RecordBuilder record(c.table);
        record.Set(c.field, c.value);
        EXPECT_EQ(c.read(record), c.value) << c.table << "." << c.field;
    }

    struct TextCase {
        const char* table;
        const char* field;
        std::string (*read)(const RecordBuilder& record);
    };
    // Each lambda copies the text into a std::string within the expression that makes the view, so
    // the result does not depend on the temporary record that As returned.
    const TextCase texts[] = {
        {"ProcLog", "providerId",
         [](const RecordBuilder& r) { return std::string(r.As<ProcLogRecord>().providerId()); }},
        {"ProcLog", "surfaceText",
         [](const RecordBuilder& r) { return std::string(r.As<ProcLogRecord>().surfaceText()); }},
        {"Patient", "lastName",
         [](const RecordBuilder& r) { return std::string(r.As<PatientRecord>().lastName()); }},
        {"Patient", "firstName",
         [](const RecordBuilder& r) { return std::string(r.As<PatientRecord>().firstName()); }},
        {"Patient", "middleInitial",
         [](const RecordBuilder& r) { return std::string(r.As<PatientRecord>().middleInitial()); }},
        {"ProcCode", "codeText",
         [](const RecordBuilder& r) { return std::string(r.As<ProcCodeRecord>().codeText()); }},
        {"ProcCode", "description",
         [](const RecordBuilder& r) { return std::string(r.As<ProcCodeRecord>().description()); }},
        {"Definition", "defText",
         [](const RecordBuilder& r) { return std::string(r.As<DefinitionRecord>().defText()); }},
        {"InsPlan", "planName",
         [](const RecordBuilder& r) { return std::string(r.As<InsPlanRecord>().planName()); }},
    };
    for (const TextCase& c : texts) {
        RecordBuilder record(c.table);
        // One letter in an otherwise zero field also checks the length: the view has to end at the
        // first zero byte, since a text with the zero padding included would not equal "Q".
        record.Set(c.field, "Q");
        EXPECT_EQ(c.read(record), "Q") << c.table << "." << c.field;
    }
}

// A text that fills its field has no terminator, so the view must stop at the field's width.
// Reading on to the next zero byte would give "ABCDX" for the provider ID, once the byte behind it
// is set below. The numbers are read back to show that full texts leave them intact.
TEST(RecordViews, NeverReadPastAField) {
    auto log = Log()
                   .Set("providerId", "ABCD")
                   .Set("surfaceText", "MODBLFIVXYZ123456789")  // filling all 20 bytes
                   .Set("toothCode3", 7)
                   .Set("amount", -123456)
                   .As<ProcLogRecord>();
    log.bytes[38] = 'X';  // in no field: the byte after the provider ID
    EXPECT_EQ(log.providerId(), "ABCD");
    EXPECT_EQ(log.surfaceText(), "MODBLFIVXYZ123456789");
    EXPECT_EQ(log.amount(), -123456);
    EXPECT_EQ(log.toothCode3(), 7);

    // The same rule for a name: were the view to look for a terminator, the last name would run on
    // into whatever bytes follow its 21.
    const auto patient = RecordBuilder("Patient")
                             .Set("lastName", "ABCDEFGHIJKLMNOPQRSTU")  // 21 bytes, no terminator
                             .Set("firstName", "First")
                             .As<PatientRecord>();
    EXPECT_EQ(patient.lastName(), "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(patient.firstName(), "First");
}

// The link counts only for 'Z' entries of pay class 1 or 2. There a link of 0 falls back to the
// guarantor; everywhere else the entry's own patient is shown, even when a link is set.
TEST(PatientColumn, LedgerPaymentsNameTheirPatientOrTheGuarantor) {
    struct Case {
        char type;
        int payClass;
        int32_t linkId;
        int32_t shown;  // of patient 4, guarantor 9 and the linked id
    };
    const Case cases[] = {
        {'Z', 1, 0, 9},  // a payment linked to no one: the guarantor
        {'Z', 2, 6, 6},  // a payment linked to a patient
        {'Z', 3, 6, 4},  // a ledger entry of another pay class: its own patient
        {'f', 1, 6, 4},  // no ledger entry, whatever its pay class
    };
    for (const Case& c : cases) {
        // Patient 4, guarantor 9 and link 6 are all different, so the number returned tells which
        // field PatientIdFor took.
        const auto log = Log(c.type, c.payClass)
                             .Set("patientId", 4)
                             .Set("guarantorId", 9)
                             .Set("linkId", c.linkId)
                             .As<ProcLogRecord>();
        EXPECT_EQ(PatientIdFor(log), c.shown) << c.type << " pay class " << c.payClass;
    }
}

// The order matters where two rules could apply. Pay class 3 is decided before the record type, so
// an 'f' or 'd' entry with it reads "Insurance Payment" and not the procedure's description or
// "IDD_S_EXISTING".
TEST(Description, FollowsTheRulesInTheirOrder) {
    const auto code =
        RecordBuilder("ProcCode").Set("description", "-Crown, porcelain").As<ProcCodeRecord>();
    // Two dashes, where the expected text keeps one, prove that a single leading character is
    // dropped and not the whole run of them.
    const auto definition =
        RecordBuilder("Definition").Set("defText", "--Cash payment").As<DefinitionRecord>();
    struct Case {
        char type;
        int payClass;
        int subType;
        std::string_view text;
        bool fromDatabase;
    };
    // Sub-type decides only within pay class 0 of a 'Z' entry: 0 is the balance forward and 2 the
    // initial balance. fromDatabase is true just where the text comes from code or definition; the
    // fixed texts and the unknown pay class, which prints its number, are the program's own.
    const Case cases[] = {
        {'Z', 0, 0, "----- Balance Forward ------", false},
        {'Z', 0, 2, "Initial Balance", false},
        {'Z', 1, 3, "-Cash payment", true},
        {'Z', 2, 3, "-Cash payment", true},
        {'Z', 3, 0, "Insurance Payment", false},
        {'Z', 4, 0, "Finance Charge", false},
        {'Z', 5, 0, "PAYCLASS_PAYBOOK", false},
        {'Z', 6, 0, "PAYCLASS_PREAUTHOR", false},
        {'Z', 7, 0, "Special Adj", false},
        {'Z', 8, 0, "Late Charge", false},
        {'Z', 200, 0, "Unknown PAYCLASS=[200]", false},
        {'f', 0, 0, "Crown, porcelain", true},
        {'f', 3, 0, "Insurance Payment", false},
        {'d', 3, 0, "Insurance Payment", false},
        {'_', 0, 0, "IDD_S_PRE_AUTH", false},
        {'d', 0, 0, "IDD_S_EXISTING", false},
        {'e', 0, 0, "IDD_S_EXIST_THIS_PROV", false},
        {'i', 0, 0, "IDD_TREATMENTPLAN1", false},
        {'j', 0, 0, "IDD_TREATMENTPLAN2", false},
        {'k', 0, 0, "IDD_TREATMENTPLAN3", false},
        {'l', 0, 0, "IDD_PERIO_CHARTING", false},
        {'m', 0, 0, "IDD_CONDITION", false},
        {'n', 0, 0, "IDD_PRIM_PERM", false},
        {'`', 0, 0, "????????????????????", false},
        {'a', 0, 0, "????????????????????", false},
        {'g', 0, 0, "????????????????????", false},
        {'o', 0, 0, "????????????????????", false},
    };
    for (const Case& c : cases) {
        // Describe is handed room for a text that it has to compose. The longest composed one
        // here, "Unknown PAYCLASS=[200]", needs 23 bytes with a terminator. The buffer shares the
        // scope of found, so it is still there when the text is compared.
        char scratch[32];
        const DescriptionText found = Describe(
            Log(c.type, c.payClass, c.subType).As<ProcLogRecord>(), code, definition, scratch);
        EXPECT_EQ(found.text, c.text) << c.type << " " << c.payClass;
        EXPECT_EQ(found.fromDatabase, c.fromDatabase) << c.type << " " << c.payClass;
    }
    // A leading plus is dropped like a leading dash. This goes through the 'f' rule, as Log() has
    // pay class 0, so definition plays no part.
    const auto plus = RecordBuilder("ProcCode").Set("description", "+Plus").As<ProcCodeRecord>();
    char scratch[32];
    EXPECT_EQ(Describe(Log().As<ProcLogRecord>(), plus, definition, scratch).text, "Plus");
}

// Collects the accepted types into one string, so a type wrongly shown and one wrongly missing
// both appear in a single failure message. The result follows the order of the walk, not the
// alphabet. Of the neighbours 'i', 'j' and 'k', only 'i' shows its code.
TEST(ProcedureCodeColumn, ShowsTheCodeForItsRecordTypes) {
    std::string shown;
    // The string_view leaves out the literal's terminating zero, which a loop over the bare
    // literal would pass to Log as one more type.
    for (char type : std::string_view("Zf_deijklmn`ag")) {
        if (ShowsProcedureCode(Log(type).As<ProcLogRecord>())) {
            shown += type;
        }
    }
    EXPECT_EQ(shown, "fdeim");
}

}  // namespace
