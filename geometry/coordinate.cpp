/*
 * Publishes the vertex classes' properties and gives vertices cloning, a point-sized box, an
 * envelope and storage. Storing is a chain: each reader and writer first calls its parent's, so a
 * stored 3D vertex is the element's data, the tag, sixteen bytes of X and Y, then Z. Readers and
 * writers must keep that same order, or whatever is read next starts at the wrong place.
 */
#include "geometry/coordinate.h"
#include "core/elements/classbuilder.h"

#include <bit>
#include <cstring>

#include "core/elements/filer.h"

namespace sulka {

namespace {
const char* const kUnit = "G_RectEntity";

// Coordinates travel in the older object files as little-endian IEEE
// doubles, whatever the host.
void PutCoordinateDouble(unsigned char* out, double v) {
  // Shifting puts the low byte first on either kind of host: 1.0 has the bits 0x3FF0000000000000,
  // so out[6] is 0xF0, out[7] is 0x3F and the rest are 0.
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double TakeCoordinateDouble(const unsigned char* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}
}  // namespace

SULKA_DEFINE_CLASS(TCoordinate, kUnit) {
  b.Integer<&TCoordinate::CS, &TCoordinate::CS>("CS", OrdType::UByte);
  b.Float<&TCoordinate::GetX, &TCoordinate::SetX>("X");
  b.Float<&TCoordinate::GetY, &TCoordinate::SetY>("Y");
}

SULKA_DEFINE_CLASS(T2DCoordinate, kUnit) {}

SULKA_DEFINE_CLASS(T3DCoordinate, kUnit) {
  b.Float<&TCoordinate::GetZ, &TCoordinate::SetZ>("Z");
}

TCoordinate* TCoordinate::Clone() const {
  // Creating through ClassType gives the runtime class; SetZ does nothing on a vertex without Z.
  auto* c = static_cast<TCoordinate*>(ClassType().Create());
  if (!c) return nullptr;
  c->SetX(GetX());
  c->SetY(GetY());
  c->SetZ(GetZ());
  c->CS = CS;
  return c;
}

void TCoordinate::GetBounds(TRectRec& rect) const {
  rect.MinX = rect.MaxX = GetX();
  rect.MinY = rect.MaxY = GetY();
}

TElement* TCoordinate::CreateEnvelope() {
  TElement* env = TElement::CreateEnvelope();
  if (auto* c = env ? env->As<TCoordinate>() : nullptr) {
    c->SetX(GetX());
    c->SetY(GetY());
    c->SetZ(GetZ());
  }
  return env;
}

void TCoordinate::ReadData(FilerReader& r, TEntity* loader) {
  TElement::ReadData(r, loader);
  CS = static_cast<uint8_t>(r.ReadInteger());
}

void TCoordinate::WriteData(FilerWriter& w) {
  TElement::WriteData(w);
  w.WriteInteger(CS);
}

void T2DCoordinate::ReadData(FilerReader& r, TEntity* loader) {
  TCoordinate::ReadData(r, loader);
  unsigned char raw[16];
  r.ReadBuffer(raw, sizeof raw);
  x_ = TakeCoordinateDouble(raw);
  y_ = TakeCoordinateDouble(raw + 8);
}

void T2DCoordinate::WriteData(FilerWriter& w) {
  TCoordinate::WriteData(w);
  unsigned char raw[16];
  PutCoordinateDouble(raw, x_);
  PutCoordinateDouble(raw + 8, y_);
  w.WriteBuffer(raw, sizeof raw);
}

void T3DCoordinate::ReadData(FilerReader& r, TEntity* loader) {
  T2DCoordinate::ReadData(r, loader);
  // Z goes through the filer's float calls, not as raw bytes like X and Y.
  z_ = static_cast<double>(r.ReadFloat());
}

void T3DCoordinate::WriteData(FilerWriter& w) {
  T2DCoordinate::WriteData(w);
  w.WriteFloat(z_);
}

}  // namespace sulka
