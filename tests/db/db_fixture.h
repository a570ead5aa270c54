// Test fixture of the database access layer: a temporary suite folder with a small practice
// database made through the engine's writer, a recording presenter, and a fresh layer state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/db_layer.h"
#include "qlm32.h"
#include "tests/support/recording_presenter.h"

namespace daybrook::testing::db {

// The day of the fixture's procedure log (any day of the suite's numbering serves).
inline constexpr DateNum kDay = 738000;
// Patients of the fixture's database.
inline constexpr int32_t kPatientIds[] = {-3, 5, 7};
// Procedure-log entries on procDate kDay, in entryId order (key 59's order within the day).
inline constexpr int32_t kDayEntryIds[] = {1, 3, 4};

// Windows the presenter tells apart: the active window, and an owner passed by a caller.
inline const HWND kActiveWindow = reinterpret_cast<HWND>(0xA11);
inline const HWND kOwnerWindow = reinterpret_cast<HWND>(0x0E1);

class DbLayerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string DataFolder() const;
    // Writes RETRY and PAUSE of section QLCTREEM into the profile.
    void WriteRetrySettings(int64_t retry, int64_t pause) const;
    // InitDatabase, which must succeed.
    void StartLayer();
    // Zeroes the engine's call counts and removes its fault rules, then counts from here.
    static void CountFromHere();
    std::vector<std::string> Shown() const;

    TempSuiteHome home_;
    RecordingPresenter presenter_;
};

// Every box the presenter has shown, one line each: source, number, kind, the two values,
// style and owner ("active", "owner", "desktop" or "other").
std::vector<std::string> Shown(const RecordingPresenter& presenter);

// A line of Shown() for a numbered message.
std::string Numbered(int number, long value1, long value2, unsigned style = 0,
                     const char* owner = "active");

}  // namespace daybrook::testing::db
