#pragma once
// Drawing a print desktop: its frame, and through one sub-interpret per
// element kind its selection marks, drawn rectangles, views (each a model
// drawn through the view's own projection into the view's box), texts in a
// window font, text blocks and pictures from files. Text blocks are drawn
// here too.

#include <cstdint>
#include <memory>
#include <string>

#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "platform/services.h"

namespace sulka {

class TBitmap;
class TInterpretScript;
class TStringListElement;
class TUniversalInterpret;

// A block of text lines on a desktop; sizes in model units.
class TTextBlock : public TText {
  SULKA_CLASS(TTextBlock, TText)
 public:
  TTextBlock();
  explicit TTextBlock(RawInit r) : TText(r) {}

  double LineHeight = 0.015;
  // 0 keeps the device's font height.
  double TextHeight = 0.01;
  std::string Delimiter;

  const std::string& GetFileName() const { return fileName_; }
  // Keeps the name; an existing file (code page 1250) replaces the lines.
  void SetFileName(const std::string& name);
  // Made empty on first read.
  TStringListElement* GetLines();
  // Takes the list over (the previous one is freed) and sorts it when the
  // block is sorted.
  void SetLines(TStringListElement* lines);
  // Joins each line with the line of the same index, Delimiter between;
  // nothing unless both lists are equally long. The given list stays the
  // caller's.
  void SetLinesPlus(TStringListElement* plus);
  int32_t GetLinesCount() const;
  bool GetSorted() const { return sorted_; }
  void SetSorted(bool v);

  // The lines as texts, in order.
  std::vector<std::string> LineTexts() const;

 private:
  void SortLines();
  // The list held, or the first string-list child (a block read from an
  // object file).
  TStringListElement* FindLines();
  std::string fileName_;
  ElementRef<TStringListElement> lines_;
  bool sorted_ = false;
};

// Loads a picture file into a bitmap; nil when the file cannot be read. The
// window library installs one over the platform's image readers.
using PictureReader = std::unique_ptr<TBitmap> (*)(const std::string& path);
struct PictureReaderService {
  using Value = PictureReader;
  static constexpr std::string_view kName = "PictureReader";
};
std::unique_ptr<TBitmap> ReadPictureFile(const std::string& path);

class TDesktopInterpret : public TInterpret {
  SULKA_CLASS(TDesktopInterpret, TInterpret)
 public:
  // Makes its sub-interprets.
  TDesktopInterpret();
  explicit TDesktopInterpret(RawInit r) : TInterpret(r) {}

  void InitInterpret() override;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
  bool QProcessAfter(TElement*) override { return false; }
  void Process(TElement* e) override;
  void DoIt() override;
};

// Eight grey handles around a selected element's box.
class TSelectedElementInterpret : public TRectInterpret {
  SULKA_CLASS(TSelectedElementInterpret, TRectInterpret)
 public:
  TSelectedElementInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override;
};

class TDrawRectInterpret : public TRectInterpret {
  SULKA_CLASS(TDrawRectInterpret, TRectInterpret)
 public:
  TDrawRectInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override;
};

// Draws a view's model through the view's projection into the view's box,
// with an inner universal interpret; the page and its projection are put
// back afterwards, whatever happened.
class TViewInterpret : public TInterpret {
  SULKA_CLASS(TViewInterpret, TInterpret)
 public:
  TViewInterpret() = default;

  // The inner interpret's script; the standard script is built when it
  // has none.
  TInterpretScript* GetInterpretScript();
  // Only interpret scripts are taken.
  void SetInterpretScript(TElement* script);
  // Made (and added as a sub-interpret) on first read.
  TUniversalInterpret* GetInterpret();

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;

 private:
  ElementRef<TUniversalInterpret> inner_;
};

// Texts of a desktop in a window font; a text under two pixels high is not
// drawn.
class TTextInterpret : public TInterpret {
  SULKA_CLASS(TTextInterpret, TInterpret)
 public:
  TTextInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override;
};

class TTextBlockInterpret : public TInterpret {
  SULKA_CLASS(TTextBlockInterpret, TInterpret)
 public:
  TTextBlockInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override;
};

class TFileInterpret : public TInterpret {
  SULKA_CLASS(TFileInterpret, TInterpret)
 public:
  TFileInterpret() = default;
  bool QGoInside(TElement*) override { return false; }
};

// Pictures from files, stretched into their box or, with an empty box, at
// their own size. The picture element classes are looked up by name.
class TBMPFileInterpret : public TFileInterpret {
  SULKA_CLASS(TBMPFileInterpret, TFileInterpret)
 public:
  TBMPFileInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  void Process(TElement* e) override;
};

// Registered by the program after every module it had before them.
void RegisterDesktopInterpretModule();

}  // namespace sulka
