#pragma once
// One value of a table cell. Texts are UTF-8 in memory whatever the file's
// code page; dates are calendar dates; an empty cell is null.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

namespace sulka {

// The text of a table cell: up to 15 bytes held in itself, a longer one on
// the heap. Sixteen bytes, so that a cell takes 24 where one holding a
// std::string took 40: a loaded unit's tables are millions of cells, most
// of them numbers, and every one of them is memory first touched.
class TableText {
 public:
  TableText() noexcept { SetShort(0); }
  TableText(std::string_view text) { Init(text); }
  TableText(const std::string& text) { Init(text); }
  TableText(const char* text) { Init(std::string_view(text)); }
  TableText(const TableText& other) { Init(other.view()); }
  TableText(TableText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.SetShort(0);
  }
  TableText& operator=(const TableText& other) {
    if (this != &other) {
      TableText copy(other);
      Swap(copy);
    }
    return *this;
  }
  TableText& operator=(TableText&& other) noexcept {
    if (this != &other) {
      Release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.SetShort(0);
    }
    return *this;
  }
  ~TableText() { Release(); }

  std::string_view view() const noexcept {
    if (IsLong()) {
      const char* data;
      uint32_t size;
      std::memcpy(&data, bytes_, sizeof data);
      std::memcpy(&size, bytes_ + sizeof data, sizeof size);
      return {data, size};
    }
    return {reinterpret_cast<const char*>(bytes_), size_t(kShort - bytes_[kShort])};
  }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  const char* data() const noexcept { return view().data(); }
  size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { const std::string_view v = view(); return v.data() + v.size(); }

  friend bool operator==(const TableText& a, const TableText& b) noexcept { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const TableText& a, const TableText& b) noexcept {
    const int c = a.view().compare(b.view());
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }

 private:
  // Short: the bytes, then in the last byte 15 less the size (so a text
  // of 15 bytes ends in 0). Long: the heap block and the size, the last
  // byte kLong.
  static constexpr size_t kShort = 15;
  static constexpr unsigned char kLong = 0xFF;
  bool IsLong() const noexcept { return bytes_[kShort] == kLong; }
  void SetShort(size_t size) noexcept { bytes_[kShort] = static_cast<unsigned char>(kShort - size); }
  void Init(std::string_view text) {
    if (text.size() <= kShort) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      SetShort(text.size());
      return;
    }
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    const uint32_t size = static_cast<uint32_t>(text.size());
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + sizeof data, &size, sizeof size);
    bytes_[kShort] = kLong;
  }
  void Release() noexcept {
    if (!IsLong()) return;
    char* data;
    std::memcpy(&data, bytes_, sizeof data);
    delete[] data;
  }
  void Swap(TableText& other) noexcept {
    unsigned char t[sizeof bytes_];
    std::memcpy(t, bytes_, sizeof t);
    std::memcpy(bytes_, other.bytes_, sizeof t);
    std::memcpy(other.bytes_, t, sizeof t);
  }
  alignas(8) unsigned char bytes_[16];
};

struct TableDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  auto operator<=>(const TableDate&) const = default;
  // Days since 1.1.0001 (that day is 1).
  int32_t ToSerial() const;
  static TableDate FromSerial(int32_t serial);
  bool IsValid() const;
};

// Date and time: days since 1.1.0001 with the fraction of the day.
struct TableDateTime {
  double Value = 0;
  auto operator<=>(const TableDateTime&) const = default;
};

using TableValue = std::variant<std::monostate, int64_t, double, bool, TableText, TableDate, TableDateTime>;
static_assert(sizeof(TableValue) == 24);


inline bool IsNull(const TableValue& v) { return std::holds_alternative<std::monostate>(v); }

// Equal down to what a file stores: a zero keeps its sign, a number its
// type.
bool IdenticalValues(const TableValue& a, const TableValue& b);

// Ordering of two values of one column for indexes and ranges: null first,
// numbers by value, texts byte-wise (UTF-8 keeps code-point order).
int CompareOtherValues(const TableValue& a, const TableValue& b);
inline int CompareValues(const TableValue& a, const TableValue& b) {
  // Keys and links are mostly numbers of one type: compared inline, as
  // every search of a sorted view or key index compares them many times.
  if (a.index() == b.index()) {
    if (const auto* x = std::get_if<double>(&a)) {
      const double y = *std::get_if<double>(&b);
      return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto* i = std::get_if<int64_t>(&a)) {
      const int64_t j = *std::get_if<int64_t>(&b);
      return *i < j ? -1 : (*i > j ? 1 : 0);
    }
  }
  return CompareOtherValues(a, b);
}

}  // namespace sulka
