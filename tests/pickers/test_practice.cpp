// The pickers' test practice: records laid out as the engine's dictionary stores them.
#include "test_practice.h"

#include <cstring>
#include <span>
#include <stdexcept>

#include "db/table_desc.h"
#include "qlmdb/writer.h"
#include "qlmdb32.h"

namespace pickers_test {
namespace {

template <std::size_t N>
void Put(std::array<unsigned char, N>& bytes, std::size_t offset, const std::string& text,
         std::size_t size) {
    std::memcpy(bytes.data() + offset, text.data(), text.size() < size ? text.size() : size);
}

template <std::size_t N>
std::span<const std::byte> AsBytes(const std::array<unsigned char, N>& bytes) {
    return std::as_bytes(std::span(bytes));
}

}  // namespace

std::array<unsigned char, 667> ResourceBytes(const Resource& r) {
    std::array<unsigned char, 667> bytes{};
    bytes[0] = r.kind;
    Put(bytes, 1, r.id, 5);
    std::memcpy(bytes.data() + 6, &r.feeSchedule, 2);
    Put(bytes, 8, r.lastName, 21);
    Put(bytes, 29, r.firstName, 16);
    Put(bytes, 45, r.middleInitial, 2);
    Put(bytes, 47, r.title, 21);
    bytes[256] = r.providerClass;
    Put(bytes, 296, r.idNumber, 21);
    bytes[419] = r.inactive;
    return bytes;
}

TestPractice::TestPractice() : dataPath_(home_.path() + "/data") {
    qlmdb::CreateDatabase(dataPath_);
    writer_ = std::make_unique<qlmdb::Writer>(dataPath_);
    if (XRB_InitDataBase(dataPath_.c_str()) != XRB_INIT_READY) {
        throw std::runtime_error("the test practice is not ready: " + dataPath_);
    }
}

void TestPractice::AddResources(const std::vector<Resource>& resources) const {
    qlmdb::Transaction transaction = writer_->Begin();
    for (const Resource& resource : resources) {
        transaction.Add(ProviderTable.firstKeyNo, AsBytes(ResourceBytes(resource)));
    }
    transaction.Commit();
}

void TestPractice::AddDefinition(std::uint8_t type, std::uint8_t number,
                                 const std::string& text) const {
    std::array<unsigned char, 54> bytes{};
    bytes[0] = type;
    bytes[1] = number;
    Put(bytes, 2, text, 51);
    writer_->Add(DefinitionTable.firstKeyNo, AsBytes(bytes));
}

void TestPractice::AddFeeScheduleName(std::int32_t group, std::int16_t number,
                                      const std::string& name) const {
    std::array<unsigned char, 16> bytes{};
    const std::int16_t part = 1;
    std::memcpy(bytes.data(), &group, 4);
    std::memcpy(bytes.data() + 4, &part, 2);
    std::memcpy(bytes.data() + 6, &number, 2);
    Put(bytes, 8, name, 8);
    writer_->Add(FeeScheduleTable.firstKeyNo, AsBytes(bytes));
}

}  // namespace pickers_test
