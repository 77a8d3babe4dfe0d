#pragma once
// Helpers for the object-file tests: a scratch folder inside a running world,
// and the file encoding spelled out byte by byte, independently of the
// writer under test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/elements/messagecodes.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/files/objectstream.h"
#include "world_fixture.h"

namespace sulka::testing {

// --- the encoding, by hand ---------------------------------------------------

inline std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

inline std::string LE(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// An integer in the smallest width.
inline std::string I(int32_t v) {
  if (v >= -128 && v <= 127) return Byte(0x02) + LE(static_cast<uint32_t>(v), 1);
  if (v >= -32768 && v <= 32767) return Byte(0x03) + LE(static_cast<uint32_t>(v), 2);
  return Byte(0x04) + LE(static_cast<uint32_t>(v), 4);
}

// An ASCII string (short or long).
inline std::string A(std::string_view s) {
  if (s.size() <= 255) return Byte(0x06) + Byte(static_cast<int>(s.size())) + std::string(s);
  return Byte(0x0C) + LE(static_cast<uint32_t>(s.size()), 4) + std::string(s);
}

// A UTF-8 string.
inline std::string U(std::string_view s) { return Byte(0x14) + LE(static_cast<uint32_t>(s.size()), 4) + std::string(s); }

inline std::string List(const std::string& items) { return "\x01" + items + std::string(1, '\0'); }

inline std::string Header() { return "FNR0" + A("SULKA") + A("4.0 BETA") + A("No comment"); }

using PropList = std::vector<std::pair<std::string, int>>;

// The published properties of every container class without its own.
inline const PropList& EntityProps() {
  static const PropList p = {{"ID", 1},           {"Name", 10},           {"OwnersCount", 1}, {"Size", 1},
                             {"WholeSize", 1},    {"NextElement", 7},     {"ElementToFree", 7},
                             {"ElementToRemove", 7}, {"AddAllFrom", 7},   {"AddAllFromRev", 7},
                             {"ElementToFront", 7}, {"WholeCount", 1},   {"Count", 1},           {"LastIndex", 1}};
  return p;
}

inline const PropList& ProbeProps() {
  static const PropList p = [] {
    PropList l = EntityProps();
    for (auto& x : PropList{{"Number", 1}, {"Flag", 3}, {"Colour", 3}, {"Options", 6}, {"Value", 4},
                            {"Text", 10}, {"Big", 16}, {"Link", 7}, {"Hidden", 1}, {"ReadOnly", 1},
                            {"WriteOnly", 1}, {"Letter", 2}, {"Partner", 7}})
      l.push_back(x);
    return l;
  }();
  return p;
}

// Positions in the class record of TProbe.
enum ProbePos { pName = 1, pNumber = 14, pFlag, pColour, pOptions, pValue, pText, pBig, pLink, pHidden,
                pReadOnly, pWriteOnly, pLetter, pPartner };

inline std::string ClassRecord(std::string_view name, int number, const PropList& props) {
  std::string items;
  for (const auto& [n, k] : props) items += A(n) + I(k);
  return I(-1) + A(name) + I(number) + List(items);
}

inline std::string Children(std::initializer_list<int> numbers) {
  if (numbers.size() == 0) return I(0);
  std::string items;
  for (int n : numbers) items += I(n);
  return I(1) + List(items);
}

// An element record: class number, element number, property pairs, children.
inline std::string Element(int cls, int number, const std::string& pairs, const std::string& children = I(0)) {
  return I(cls) + I(number) + List(pairs) + children;
}

// The pair every TProbe carries: its letter, 'A' unless set.
inline std::string LetterA() { return I(pLetter) + A("A"); }

// --- files ----------------------------------------------------------------------

// A main tool that also keeps what progress messages carried.
class TProgressSeen : public TRecorder {
  SULKA_CLASS(TProgressSeen, TRecorder)
 public:
  TProgressSeen() = default;
  std::vector<std::string> started;
  std::vector<int32_t> positions;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (auto* p = msg->As<TProgressMessage>()) {
      if (p->Message == MessageCode::ProgressStart) started.push_back(p->ProcessName);
      if (p->Message == MessageCode::ProgressPosition) positions.push_back(p->Progress);
    }
    TRecorder::HandleMessage(msg, handled);
  }
};

class ObjectFileTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    progress = new TProgressSeen();
    progress->SetName("main");
    world->SetMainTool(progress);
    main = progress;
    dir = std::filesystem::temp_directory_path() /
          ("sulka-objfile-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    WorldTest::TearDown();
  }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  // Saves the tree with TSave and answers the file's bytes.
  std::string Save(TElement* root, const std::string& name = "t.fnr") {
    auto* save = new TSave();
    save->FileName = PathOf(name);
    save->SetInput(root);
    try {
      save->DoIt();
    } catch (...) {
      save->Free();
      throw;
    }
    save->Free();
    return ReadFile(PathOf(name));
  }

  // Loads a file with TLoad; the caller frees the result.
  TElement* Load(const std::string& name = "t.fnr") {
    auto* load = new TLoad();
    load->FileName = PathOf(name);
    try {
      load->DoIt();
    } catch (...) {
      load->Free();
      throw;
    }
    TElement* out = load->GetOutput();
    load->Free();
    return out;
  }

  TElement* LoadBytes(const std::string& bytes, const std::string& name = "in.fnr") {
    WriteFile(PathOf(name), bytes);
    return Load(name);
  }

  // The texts of the protocol messages (code 8) delivered so far.
  std::vector<std::string> Protocol() {
    Deliver();
    std::vector<std::string> texts;
    for (const auto& s : main->seen)
      if (s.code == MessageCode::ProtocolText) texts.push_back(s.text);
    return texts;
  }

  std::filesystem::path dir;
  TProgressSeen* progress = nullptr;
};

template <class T> T* Named(const char* name) {
  auto* e = new T();
  e->SetName(name);
  return e;
}

}  // namespace sulka::testing
