/*
 * Publishes the page's size and resolution as read-only properties, copies one page to another,
 * and stores a page as a fixed 56-byte record after the base class's data. ReadData and WriteData
 * use the same byte offsets and must be changed together. Numbers pass through small helpers that
 * place single bytes, so neither struct padding nor the machine's byte order reaches the file.
 */
#include "geometry/page.h"
#include "core/elements/classbuilder.h"

#include <bit>

#include "core/elements/catalogue.h"
#include "core/elements/filer.h"

namespace sulka {

namespace {
// The page's record in older object files: 56 packed little-endian bytes.
constexpr size_t kPageRecordSize = 56;

// The lowest byte goes first: 0x01020304 with count 4 is written as 04 03 02 01.
void PutBytes(unsigned char* out, uint64_t bits, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
uint64_t TakeBytes(const unsigned char* in, int count) {
  uint64_t bits = 0;
  // The cast comes before the shift because a byte promoted to int cannot be shifted by up to 56
  // bits.
  for (int i = 0; i < count; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return bits;
}
// Going through uint32_t keeps a negative number's bit pattern, so -1 is stored as four FF bytes
// and TakeInt32 gets it back.
void PutInt32(unsigned char* out, int32_t v) { PutBytes(out, static_cast<uint32_t>(v), 4); }
int32_t TakeInt32(const unsigned char* in) { return static_cast<int32_t>(static_cast<uint32_t>(TakeBytes(in, 4))); }
void PutPageDouble(unsigned char* out, double v) { PutBytes(out, std::bit_cast<uint64_t>(v), 8); }
double TakePageDouble(const unsigned char* in) { return std::bit_cast<double>(TakeBytes(in, 8)); }

void PutRect(unsigned char* out, const TPixelRect& r) {
  PutInt32(out, r.Left);
  PutInt32(out + 4, r.Top);
  PutInt32(out + 8, r.Right);
  PutInt32(out + 12, r.Bottom);
}
TPixelRect TakeRect(const unsigned char* in) {
  return {TakeInt32(in), TakeInt32(in + 4), TakeInt32(in + 8), TakeInt32(in + 12)};
}
}  // namespace

SULKA_DEFINE_CLASS(T_Page, "G_Page") {
  b.Integer<&T_Page::GetWidth>("Width");
  b.Integer<&T_Page::GetHeight>("Height");
  b.Float<&T_Page::GetHRes>("HRes");
  b.Float<&T_Page::GetVRes>("VRes");
}

void RegisterPageModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(T_Page::StaticClass());
}

void T_Page::Assign(const TElement* source) {
  // A null source or one of another class ends as a null src, and then the page keeps its values.
  const auto* src = source ? source->As<T_Page>() : nullptr;
  if (!src || src == this) return;
  Color = src->Color;
  HRes = src->HRes;
  VRes = src->VRes;
  PageRect = src->PageRect;
  DrawRect = src->DrawRect;
  UseDrawRect = src->UseDrawRect;
  CenterOnDrawRect = src->CenterOnDrawRect;
}

void T_Page::ReadData(FilerReader& r, TEntity* loader) {
  TOwnerElement::ReadData(r, loader);
  unsigned char raw[kPageRecordSize];
  r.ReadBuffer(raw, sizeof raw);
  // Bytes 0 and 1 are reserved.
  Color = TakeInt32(raw + 2);
  HRes = TakePageDouble(raw + 6);
  VRes = TakePageDouble(raw + 14);
  PageRect = TakeRect(raw + 22);
  DrawRect = TakeRect(raw + 38);
  // Any non-zero byte counts as true, while WriteData stores just 0 or 1.
  UseDrawRect = raw[54] != 0;
  CenterOnDrawRect = raw[55] != 0;
}

void T_Page::WriteData(FilerWriter& w) {
  TOwnerElement::WriteData(w);
  // Zeroed first, so the two reserved bytes are written as 0 and not as stray stack contents.
  unsigned char raw[kPageRecordSize] = {};
  PutInt32(raw + 2, Color);
  PutPageDouble(raw + 6, HRes);
  PutPageDouble(raw + 14, VRes);
  PutRect(raw + 22, PageRect);
  PutRect(raw + 38, DrawRect);
  raw[54] = UseDrawRect ? 1 : 0;
  raw[55] = CenterOnDrawRect ? 1 : 0;
  w.WriteBuffer(raw, sizeof raw);
}

}  // namespace sulka
