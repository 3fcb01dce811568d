// Fixed-width text: a string that keeps at most N characters of whatever is
// assigned or appended to it, cutting silently, like the declared-width text
// fields of the DOS programs this package grew out of.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 65535, "short strings hold 1 to 65535 characters");
  // Up to 255 characters the length is one byte, as in the DOS programs.
  using Length = std::conditional_t<(N <= 255), std::uint8_t, std::uint16_t>;

 public:
  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  ShortString(const char* s) { assign(std::string_view(s)); }  // NOLINT
  ShortString(const std::string& s) { assign(std::string_view(s)); }  // NOLINT
  template <std::size_t M>
  ShortString(const ShortString<M>& other) { assign(other.view()); }  // NOLINT

  ShortString& operator=(std::string_view s) { assign(s); return *this; }
  ShortString& operator=(const char* s) { assign(std::string_view(s)); return *this; }
  ShortString& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }
  template <std::size_t M>
  ShortString& operator=(const ShortString<M>& other) { assign(other.view()); return *this; }

  // The text may be a view of this string itself, hence memmove.
  void assign(std::string_view s) {
    len_ = static_cast<Length>(s.size() < N ? s.size() : N);
    if (len_ > 0) std::memmove(data_.data(), s.data(), len_);
  }
  ShortString& operator+=(std::string_view s) {
    const std::size_t room = N - len_;
    const std::size_t n = s.size() < room ? s.size() : room;
    if (n > 0) std::memmove(data_.data() + len_, s.data(), n);
    len_ = static_cast<Length>(len_ + n);
    return *this;
  }
  ShortString& operator+=(char c) {
    if (len_ < N) data_[len_++] = c;
    return *this;
  }
  void clear() { len_ = 0; }
  /// Drops characters from the end until at most n remain.
  void truncate(std::size_t n) { if (n < len_) len_ = static_cast<Length>(n); }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return len_; }
  std::size_t length() const { return len_; }
  bool empty() const { return len_ == 0; }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  char back() const { return data_[len_ - 1]; }
  const char* data() const { return data_.data(); }
  std::string_view view() const { return {data_.data(), len_}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT

  /// Byte order as unsigned codes; a prefix sorts first.
  template <std::size_t M>
  int compare(const ShortString<M>& o) const { return CompareBytes(view(), o.view()); }

  static int CompareBytes(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(a[i]);
      auto y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
  }

 private:
  Length len_ = 0;
  std::array<char, N> data_{};
};

template <std::size_t N, std::size_t M>
bool operator==(const ShortString<N>& a, const ShortString<M>& b) { return a.view() == b.view(); }
template <std::size_t N>
bool operator==(const ShortString<N>& a, std::string_view b) { return a.view() == b; }
template <std::size_t N>
bool operator==(const ShortString<N>& a, const char* b) { return a.view() == std::string_view(b); }
