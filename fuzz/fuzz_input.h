// For the fuzz targets: takes a libFuzzer input apart into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next n bytes into out, zero-filled past the end of the input.
    void Fill(void* out, size_t n) {
        const size_t take = n < size_ ? n : size_;
        std::memcpy(out, data_, take);
        std::memset(static_cast<char*>(out) + take, 0, n - take);
        data_ += take;
        size_ -= take;
    }
    // The bytes up to the next zero byte (or the end), at most max.
    std::string Text(size_t max) {
        std::string text;
        while (size_ > 0 && text.size() < max) {
            const char c = static_cast<char>(*data_++);
            --size_;
            if (c == '\0') {
                break;
            }
            text += c;
        }
        return text;
    }
    std::string Rest() { return std::string(reinterpret_cast<const char*>(data_), size_); }

  private:
    const uint8_t* data_;
    size_t size_;
};
