// The ResourceRecord of the provider table (667 bytes, a stored format) and the read-only
// view of its fields that the resource list control fills, labels and sorts rows with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace resource_record {

inline constexpr std::size_t kSize = 667;

// Offsets and sizes of the fields the list control reads; texts are zero-terminated within
// their size when they are shorter.
inline constexpr std::size_t kKind = 0;
inline constexpr std::size_t kId = 1, kIdSize = 5, kIdShown = 4;
inline constexpr std::size_t kFeeSchedule = 6;
inline constexpr std::size_t kLastName = 8, kLastNameSize = 21;
inline constexpr std::size_t kFirstName = 29, kFirstNameSize = 16;
inline constexpr std::size_t kMiddleInitial = 45, kMiddleInitialSize = 2;
inline constexpr std::size_t kTitle = 47, kTitleSize = 21;
inline constexpr std::size_t kProviderClass = 256;
inline constexpr std::size_t kIdNumber = 296, kIdNumberSize = 21;
inline constexpr std::size_t kInactive = 419;

// Values of the kind byte.
enum Kind : std::uint8_t { kAllRow = 0, kProvider = 1, kStaff = 2, kOperatory = 3 };

}  // namespace resource_record

// A view of one record's bytes; it neither owns nor copies them, and stays valid as long as
// they do. Texts are bounded by their field sizes, so a record without terminators is safe.
class ResourceRecord {
  public:
    explicit ResourceRecord(const void* bytes) noexcept
        : bytes_(static_cast<const unsigned char*>(bytes)) {}

    std::uint8_t kind() const noexcept { return bytes_[resource_record::kKind]; }
    // The ID text as stored, at most 5 characters.
    std::string_view id() const noexcept {
        return Text(resource_record::kId, resource_record::kIdSize);
    }
    // The signed 16-bit fee schedule number minus 1.
    std::int16_t feeSchedule() const noexcept;
    std::string_view lastName() const noexcept {
        return Text(resource_record::kLastName, resource_record::kLastNameSize);
    }
    std::string_view firstName() const noexcept {
        return Text(resource_record::kFirstName, resource_record::kFirstNameSize);
    }
    std::string_view middleInitial() const noexcept {
        return Text(resource_record::kMiddleInitial, resource_record::kMiddleInitialSize);
    }
    std::string_view title() const noexcept {
        return Text(resource_record::kTitle, resource_record::kTitleSize);
    }
    std::uint8_t providerClass() const noexcept { return bytes_[resource_record::kProviderClass]; }
    std::string_view idNumber() const noexcept {
        return Text(resource_record::kIdNumber, resource_record::kIdNumberSize);
    }
    std::uint8_t inactive() const noexcept { return bytes_[resource_record::kInactive]; }
    // True for the "<ALL>" row's block: exactly "<ALL" at the ID's place, letter case kept.
    bool isAllRow() const noexcept { return id() == "<ALL"; }

  private:
    std::string_view Text(std::size_t offset, std::size_t size) const noexcept;

    const unsigned char* bytes_;
};
