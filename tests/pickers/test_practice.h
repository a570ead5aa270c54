// Test support for the pickers: a practice database of its own in a temporary suite folder,
// made ready for the engine, and builders for the records the pickers read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qlmdb/writer.h"
#include "tests/support/recording_presenter.h"

namespace daybrook::testing::pickers {

// The fields of a ResourceRecord that the tests vary.
struct Resource {
    std::uint8_t kind = 1;
    std::string id{};
    std::string lastName{};
    std::string firstName{};
    std::string middleInitial{};
    std::string title{};
    std::uint8_t providerClass = 0;
    std::string idNumber{};
    std::uint8_t inactive = 0;
    std::int16_t feeSchedule = 0;
};

// A temporary CORVANE_HOME with an empty practice database in its data folder, on which
// XRB_InitDataBase has been called. Removed with everything in it when it goes.
class TestPractice {
  public:
    TestPractice();
    const TempSuiteHome& home() const { return home_; }
    const std::string& dataPath() const { return dataPath_; }

    // Records of the provider, definition and fee schedule tables; a text longer than its
    // field throws std::invalid_argument.
    void AddResources(const std::vector<Resource>& resources) const;
    void AddDefinition(std::uint8_t type, std::uint8_t number, const std::string& text) const;
    void AddFeeScheduleName(std::int32_t group, std::int16_t number, const std::string& name) const;

  private:
    TempSuiteHome home_;
    std::string dataPath_;
    // Opened before the XRB calls open the database (read-only unless a writer has it).
    std::unique_ptr<qlmdb::Writer> writer_;
};

}  // namespace daybrook::testing::pickers
