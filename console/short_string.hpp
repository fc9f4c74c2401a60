// A text of at most 255 CP437 characters held in place, as the programs' texts are.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

class ShortString {
 public:
  static constexpr int kCapacity = 255;

  ShortString() = default;
  ShortString(std::string_view s) { Assign(s); }  // NOLINT: texts convert freely, cut to 255
  ShortString(const char* s) : ShortString(std::string_view(s)) {}

  void Assign(std::string_view s) {
    length_ = static_cast<uint8_t>(s.size() > kCapacity ? kCapacity : s.size());
    std::memcpy(data_, s.data(), length_);
  }
  // Appends as much of s as fits.
  void Append(std::string_view s) {
    size_t room = kCapacity - length_;
    size_t n = s.size() < room ? s.size() : room;
    std::memcpy(data_ + length_, s.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void Truncate(int n) {
    if (n >= 0 && n < length_) length_ = static_cast<uint8_t>(n);
  }

  std::string_view View() const { return std::string_view(data_, length_); }
  operator std::string_view() const { return View(); }  // NOLINT
  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  char operator[](int i) const { return data_[i]; }

  bool operator==(const ShortString& o) const { return View() == o.View(); }
  bool operator==(std::string_view o) const { return View() == o; }

 private:
  uint8_t length_ = 0;
  char data_[kCapacity];
};
