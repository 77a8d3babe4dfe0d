#pragma once
// Small element classes used by the core tests: one property of every kind,
// a container that lets shared children go, and a live-instance counter.

#include <string>

#include "core/elements/catalogue.h"
#include "core/elements/element.h"
#include "core/elements/message.h"
#include "core/tools/tool.h"

namespace sulka::testing {

enum class TColour : uint8_t { Red, Green, Blue };
const EnumType& ColourType();

// Counts live instances so tests can see what was destroyed.
class TProbe : public TOwnerEntity {
  SULKA_CLASS(TProbe, TOwnerEntity)
 public:
  TProbe() { ++live; }
  explicit TProbe(RawInit r) : TOwnerEntity(r) { ++live; }
  ~TProbe() override { --live; }
  static inline int live = 0;

  int32_t Number = 0;
  bool Flag = false;
  TColour Colour = TColour::Red;
  uint32_t Options = 0;  // a set of colours
  double Value = 0;
  std::string Text;
  int64_t Big = 0;
  TElement* Link = nullptr;    // a reference, not owned
  int32_t Hidden = 0;          // never stored
  int32_t GetReadOnly() const { return 42; }
  void SetWriteOnly(int32_t v) { Hidden = v; }
  char Letter = 'A';
  TProbe* Partner = nullptr;  // a reference that must be a TProbe
};

// A container that agrees to free children it shares with others.
class TGenerousEntity : public TOwnerEntity {
  SULKA_CLASS(TGenerousEntity, TOwnerEntity)
 public:
  TGenerousEntity() = default;
  bool AllowsFree(TElement*) override { return true; }
};

// A class that redeclares an inherited property.
class TRedeclared : public TProbe {
  SULKA_CLASS(TRedeclared, TProbe)
 public:
  TRedeclared() = default;
  int32_t Extra = 0;
};

// A tool that records the input it ran on and hands on Produce (or its input).
class TStepTool : public TResultTool {
  SULKA_CLASS(TStepTool, TResultTool)
 public:
  TStepTool() = default;
  void DoIt() override;
  TElement* Produce = nullptr;
  TElement* SeenInput = nullptr;
  int Runs = 0;
  bool Refuse = false;  // answers CanClose with false
  bool CanClose() override { return !Refuse; }
  std::string GetArgumentName(int index) override { return index == 0 ? "Result" : std::string(); }
};

// A technology that records the messages it is given.
class TRecorder : public TTechnology {
  SULKA_CLASS(TRecorder, TTechnology)
 public:
  TRecorder() = default;
  struct Seen {
    int32_t code;
    TElement* receiver;
    TElement* sender;
    std::string text;
  };
  std::vector<Seen> seen;
  bool Throw = false;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
};

void RegisterTestClasses();

}  // namespace sulka::testing
