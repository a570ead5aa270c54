// The pickers' test practice: records built by field name as the engine's dictionary lays
// them out.
#include "test_practice.h"

#include <stdexcept>

#include "db/table_desc.h"
#include "qlmdb/writer.h"
#include "qlmdb32.h"
#include "tests/support/record_builder.h"

namespace daybrook::testing::pickers {
namespace {

RecordBuilder ResourceRecord(const Resource& r) {
    RecordBuilder record("Provider");
    record.Set("kind", r.kind)
        .Set("id", r.id)
        .Set("feeSchedule", r.feeSchedule)
        .Set("lastName", r.lastName)
        .Set("firstName", r.firstName)
        .Set("middleInitial", r.middleInitial)
        .Set("title", r.title)
        .Set("providerClass", r.providerClass)
        .Set("idNumber", r.idNumber)
        .Set("inactive", r.inactive);
    return record;
}

}  // namespace

// The order matters: the database is created first, the writer opens it next, and the engine comes
// last. dataPath_ can be built from home_ because home_ is declared, and so initialized, before
// it.
TestPractice::TestPractice() : dataPath_(home_.path() + "/data") {
    qlmdb::CreateDatabase(dataPath_);
    writer_ = std::make_unique<qlmdb::Writer>(dataPath_);
    // Throwing here stops a test at its set-up instead of letting it run on a practice the engine
    // cannot use; the members already built, the temporary folder among them, are released.
    if (XRB_InitDataBase(dataPath_.c_str()) != XRB_INIT_READY) {
        throw std::runtime_error("the test practice is not ready: " + dataPath_);
    }
}

// One transaction takes the whole list: a text too long for its field throws in ResourceRecord
// before Commit is reached.
void TestPractice::AddResources(const std::vector<Resource>& resources) const {
    qlmdb::Transaction transaction = writer_->Begin();
    for (const Resource& resource : resources) {
        const RecordBuilder record = ResourceRecord(resource);
        transaction.Add(record.table().number, record.Bytes());
    }
    transaction.Commit();
}

void TestPractice::AddDefinition(std::uint8_t type, std::uint8_t number,
                                 const std::string& text) const {
    RecordBuilder record("Definition");
    record.Set("defType", type).Set("defNumber", number).Set("defText", text);
    writer_->Add(record.table().number, record.Bytes());
}

void TestPractice::AddFeeScheduleName(std::int32_t group, std::int16_t number,
                                      const std::string& name) const {
    RecordBuilder record("FeeSchedule");
    // The part is 1 for each name added; group and number tell the records apart.
    record.Set("group", group).Set("part", 1).Set("number", number).Set("name", name);
    writer_->Add(record.table().number, record.Bytes());
}

}  // namespace daybrook::testing::pickers
