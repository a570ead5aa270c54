// A row handed from a report job to the run: every text, number and flag comes back as it
// went, rows follow each other on one wire, and a wire cut inside a row gives nothing.
#include <gtest/gtest.h>

#include <string>

#include "report/row_format.h"
#include "report/row_wire.h"

namespace {

ReportRow SampleRow(int n) {
    ReportRow row;
    RowTexts& t = row.texts;
    t.procDate = "03/01/2024";
    t.entryDate = n % 2 == 0 ? "03/02/2024" : "";
    t.billingType = -n;
    t.guarantor = "Ram\xedrez, Ren\xe9" "e V";
    t.patient = "Brennan, Liam";
    t.procedureCode = "=SUM(A1)";
    t.procedureCodeFromDatabase = n % 2 == 0;
    t.description = "-Write Off\tlate";
    t.descriptionFromDatabase = n % 3 == 0;
    t.tooth = "UR";
    t.surface = "MODBL";
    t.amount = "-1,406.90";
    t.provider = "DDS1";
    t.includeInsurance = n % 2 == 1;
    t.primaryPlanId = 7 * n;
    t.primaryPlanName = "Summit Care Premier 1500";
    t.secondaryPlanId = -1;
    t.secondaryPlanName = "";
    row.procDate = 739000 + n;
    row.entryDate = 739001 + n;
    row.amountCents = -140690 * n;
    return row;
}

// The row as the report's file writes it, and the values the workbook writes besides.
std::string Written(const ReportRow& row) {
    RowBuffer buffer;
    FormatRow(row.texts, buffer);
    return std::string(buffer.view()) + "|" + std::to_string(row.procDate) + "|" +
           std::to_string(row.entryDate) + "|" + std::to_string(row.amountCents) + "|" +
           std::to_string(row.texts.procedureCodeFromDatabase) +
           std::to_string(row.texts.descriptionFromDatabase) +
           std::to_string(row.texts.includeInsurance);
}

TEST(RowWire, RowsComeBackAsTheyWent) {
    std::string wire;
    for (int n = 0; n < 4; ++n) {
        AppendRow(wire, SampleRow(n));
    }
    std::string_view rest = wire;
    for (int n = 0; n < 4; ++n) {
        ReportRow row;
        ASSERT_TRUE(TakeRow(rest, row)) << n;
        EXPECT_EQ(Written(row), Written(SampleRow(n))) << n;
        EXPECT_EQ(row.texts.guarantor, SampleRow(n).texts.guarantor);
        EXPECT_EQ(row.texts.secondaryPlanId, -1);
    }
    EXPECT_TRUE(rest.empty());
}

TEST(RowWire, AWireCutInsideARowGivesNothing) {
    std::string wire;
    AppendRow(wire, SampleRow(1));
    for (const size_t cut : {size_t{0}, size_t{3}, wire.size() - 1}) {
        std::string_view part(wire.data(), cut);
        ReportRow row;
        EXPECT_FALSE(TakeRow(part, row)) << cut;
        EXPECT_EQ(part.size(), cut);
    }
}

}  // namespace
