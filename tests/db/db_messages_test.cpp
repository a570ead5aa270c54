// The database messages: each table's open and close failure numbers with their values, the
// database-not-found message over the desktop, and the formatted box cut at 255 characters.
#include <gtest/gtest.h>

#include <string>

#include "db/db_messages.h"
#include "db/table_desc.h"
#include "db_fixture.h"

namespace {

using daybrook::testing::RecordingPresenter;
using daybrook::testing::db::kActiveWindow;
using daybrook::testing::db::Numbered;
using daybrook::testing::db::Shown;

// No database or session is set up, since these functions only need a presenter to show their
// messages.
class DbMessages : public ::testing::Test {
  protected:
    void SetUp() override { presenter_.SetActiveWindow(kActiveWindow); }
    RecordingPresenter presenter_;
};

TEST_F(DbMessages, EachTableHasItsOwnOpenAndCloseNumbersChosenByItsEngineNumber) {
    struct Case {
        const TableDesc* table;
        int openFailed;
        int closeFailed;
    };
    // In every row the close number is the open number plus 24, as in 3062 and 3086. The last
    // twelve tables share 3084 and 3108, so for them the number alone does not tell which table
    // failed.
    const Case cases[] = {{&ProcCodeTable, 3062, 3086}, {&ProviderTable, 3063, 3087},
                          {&Table14, 3064, 3088},       {&Table17, 3065, 3089},
                          {&PatientTable, 3066, 3090},  {&InsPlanTable, 3067, 3091},
                          {&Table6, 3068, 3092},        {&Table7, 3069, 3093},
                          {&Table9, 3070, 3094},        {&Table10, 3071, 3095},
                          {&Table11, 3072, 3096},       {&DefinitionTable, 3073, 3097},
                          {&Table5, 3075, 3099},        {&ProcLogTable, 3076, 3100},
                          {&Table16, 3077, 3101},       {&Table18, 3079, 3103},
                          {&Table19, 3080, 3104},       {&AccountTable, 3081, 3105},
                          {&Table21, 3082, 3106},       {&CoverageTable, 3083, 3107},
                          {&Table13, 3084, 3108},       {&Table23, 3084, 3108},
                          {&Table24, 3084, 3108},       {&Table25, 3084, 3108},
                          {&Table26, 3084, 3108},       {&FeeScheduleTable, 3084, 3108},
                          {&Table28, 3084, 3108},       {&Table29, 3084, 3108},
                          {&Table30, 3084, 3108},       {&Table31, 3084, 3108},
                          {&Table32, 3084, 3108},       {&Table33, 3084, 3108}};
    for (const Case& c : cases) {
        presenter_.Clear();
        // The two calls use different value pairs, so swapped values or a pair taken from the
        // other call would show in the lines.
        EXPECT_EQ(ReportOpenError(c.table->firstKeyNo, 12, 7), 1);
        EXPECT_EQ(ReportCloseError(c.table->firstKeyNo, 26, 9), 1);
        const std::vector<std::string> expected = {Numbered(c.openFailed, 12, 7),
                                                   Numbered(c.closeFailed, 26, 9)};
        EXPECT_EQ(Shown(presenter_), expected) << "table " << c.table->firstKeyNo;
    }
}

TEST_F(DbMessages, TheDatabaseAsAWholeFailsToOpenOverTheDesktopAndToCloseWith3205) {
    // Key number 0 stands for the database as a whole. Opening then gives the database-not-found
    // box, whose null owner is the desktop, while closing gives a numbered message that carries
    // both values.
    EXPECT_EQ(ReportOpenError(0, 0, 0), 1);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].source, corvane::MessageSource::DbFind);
    EXPECT_EQ(presenter_.owners()[0], nullptr);

    presenter_.Clear();
    EXPECT_EQ(ReportCloseError(0, 5, 6), 1);
    ASSERT_EQ(presenter_.messages().size(), 1u);
    EXPECT_EQ(presenter_.messages()[0].number, QLM_MSG_DATABASE_CLOSE);
    EXPECT_EQ(presenter_.messages()[0].value1, 5);
    EXPECT_EQ(presenter_.messages()[0].value2, 6);
}

TEST_F(DbMessages, ShowMessageBoxFormatsAndCutsAt255Characters) {
    const std::string path(300, 'p');
    EXPECT_EQ(ShowMessageBox("Cannot open [%s]", path.c_str()), 1);
    EXPECT_EQ(ShowMessageBox("%d of %s", 3, "four"), 1);
    ASSERT_EQ(presenter_.messages().size(), 2u);
    const corvane::Message& cut = presenter_.messages()[0];
    EXPECT_EQ(cut.source, corvane::MessageSource::Box);
    // "Cannot open [" takes 13 characters, so 242 of the 300 letters remain and the closing
    // bracket is lost. Cutting the text built here in the same way gives the expected value.
    EXPECT_EQ(cut.text, ("Cannot open [" + path).substr(0, 255));
    EXPECT_EQ(cut.caption, "Message");
    EXPECT_EQ(cut.style, static_cast<unsigned>(QLM_MB_OK));
    EXPECT_EQ(presenter_.owners()[0], kActiveWindow);
    // A short text passes through whole, with its number and string arguments in their places.
    EXPECT_EQ(presenter_.messages()[1].text, "3 of four");
}

}  // namespace
