/*
 * Turns a device's text output into a file on disk. Whether file_ is open decides everything: Put
 * converts and writes only while it is, and text sent at other times is dropped without an error.
 * Naming a file normally opens it at once, BeginDrawing starts it again from empty, and EndDrawing
 * or destruction closes it.
 */
#include "render/drawing/textfiledevice.h"

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/objectloader.h"

namespace sulka {

SULKA_DEFINE_CLASS(TTextFileDevice, "T_Device") {
  b.String<&TTextFileDevice::GetFileName, &TTextFileDevice::SetFileName>("FileName");
}

void TTextFileDevice::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void TTextFileDevice::Open() {
  // Closing first keeps a repeated Open from leaking the handle. Mode wb empties the file, so a
  // BeginDrawing after SetFileName discards what was written in between.
  Close();
  if (fileName_.empty()) throw EInOutError("Soubor nebyl zadán");
  file_ = std::fopen(ResolvePath(fileName_).c_str(), "wb");
  if (!file_) throw EInOutError("Nelze vytvořit soubor " + fileName_);
}

void TTextFileDevice::SetFileName(const std::string& name) {
  Close();
  fileName_ = name;
  // A device read from an object file must not truncate the file it names;
  // its next drawing run creates it.
  if (AssigningFromObjectFile()) return;
  // An empty name throws here, when the previous file is already closed.
  Open();
}

void TTextFileDevice::Put(std::string_view utf8) {
  if (!file_) return;
  const std::string bytes = Utf8ToCp1250(utf8);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw EInOutError("Chyba zápisu do souboru " + fileName_);
}

void TTextFileDevice::Write(std::string_view text) {
  if (!file_) return;
  Put(text);
  // Write flushes at once, while WriteLn leaves its line in the stdio buffer until a later Write
  // or Close.
  std::fflush(file_);
}

void TTextFileDevice::WriteLn(std::string_view text) {
  if (!file_) return;
  Put(text);
  // The file is open in binary mode, which translates no line ends, so both bytes are written out.
  Put("\r\n");
}

void TTextFileDevice::BeginDrawing() { Open(); }

void TTextFileDevice::EndDrawing() { Close(); }

void TTextFileDevice::Destroying() {
  Close();
  TDevice::Destroying();
}

void RegisterTextFileDeviceModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTextFileDevice::StaticClass());
}

}  // namespace sulka
