#pragma once
// Model walkers: tree walks over the lines or the areas below an element,
// with the hourglass cursor while they run and, for large models, a
// progress gauge. The gauge walkers first clear the processed mark (IsDone)
// of every line or area below their input, so that a walk handles an
// element reached through several containers once. On them stand the
// collectors and the reader of line ends into the bucket tree; the line
// extractor gathers lines, holes of areas included, optionally as copies.

#include <cstdint>
#include <string>
#include <vector>

#include "core/walk/walker.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pump.h"

namespace sulka {

class TSpaceLineBegEndCell;

class TProchazecObjektu : public TRecursor {
  SULKA_CLASS(TProchazecObjektu, TRecursor)
 public:
  TProchazecObjektu() = default;

  // Elements processed so far.
  int32_t Count = 0;

  void SetGaugeCaption(const std::string& text) { ProgressText(text); }
  // Accepted and ignored.
  void SetProtocol(const std::string&) {}
  // Progress position and pending window messages, both at most every few
  // tens of milliseconds: a walk over a million lines must not spend its
  // time in the message loop.
  void ReportPosition(int32_t n);

  // Runs the walk with the hourglass cursor.
  void DoIt() override;

 protected:
  ThrottledPump pump_;
};

// Descends into containers that are not lines and processes the lines.
class TProchazecLinii : public TProchazecObjektu {
  SULKA_CLASS(TProchazecLinii, TProchazecObjektu)
 public:
  TProchazecLinii() = default;
  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return e->Is<TPolyLineElement>(); }
  void Process(TElement*) override { ++Count; }
};

// Clears IsDone on every line and counts them.
class TOznacLinie : public TProchazecLinii {
  SULKA_CLASS(TOznacLinie, TProchazecLinii)
 public:
  TOznacLinie() = default;
  void Process(TElement* e) override;
};

// Clears the marks first and shows progress above 100 lines.
class TProchazecLiniiGauge : public TProchazecLinii {
  SULKA_CLASS(TProchazecLiniiGauge, TProchazecLinii)
 public:
  TProchazecLiniiGauge() = default;
  void DoIt() override;
};

// Collects each line once into the output (a new line collection, held as
// the walker's child, when none is set).
class THledacLinii : public TProchazecLiniiGauge {
  SULKA_CLASS(THledacLinii, TProchazecLiniiGauge)
 public:
  THledacLinii() = default;
  void DoIt() override;
  void Process(TElement* e) override;
};

// Enters the first and last vertices of every line into a new bucket tree
// ("QTREE") over the input's box, or the first parameter's.
class TReadLinesIntoQTree : public TProchazecLiniiGauge {
  SULKA_CLASS(TReadLinesIntoQTree, TProchazecLiniiGauge)
 public:
  TReadLinesIntoQTree() = default;
  void DoIt() override;
  void Process(TElement* e) override;

 private:
  TSpaceLineBegEndCell* tree_ = nullptr;
};

// Descends like the line walker and processes the areas.
class TProchazecPloch : public TProchazecObjektu {
  SULKA_CLASS(TProchazecPloch, TProchazecObjektu)
 public:
  TProchazecPloch() = default;
  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return e->Is<TAreaElement>(); }
  void Process(TElement*) override { ++Count; }
};

class TOznacPlochy : public TProchazecPloch {
  SULKA_CLASS(TOznacPlochy, TProchazecPloch)
 public:
  TOznacPlochy() = default;
  void Process(TElement* e) override;
};

class TProchazecPlochGauge : public TProchazecPloch {
  SULKA_CLASS(TProchazecPlochGauge, TProchazecPloch)
 public:
  TProchazecPlochGauge() = default;
  void DoIt() override;
};

// Collects each area once into the output (a new area collection when none
// is set); holes only with IncludeHoles.
class THledacPloch : public TProchazecPlochGauge {
  SULKA_CLASS(THledacPloch, TProchazecPlochGauge)
 public:
  THledacPloch() = default;
  bool IncludeHoles = false;
  void DoIt() override;
  void Process(TElement* e) override;
};

// Gathers the lines below its input, holes of areas included, into the
// output entity: the lines themselves or, with CopyLines, copies with vertices
// of their own.
class TLineExtractor : public TRecursor {
  SULKA_CLASS(TLineExtractor, TRecursor)
 public:
  TLineExtractor() = default;
  bool CopyLines = false;
  bool NoDuplicates = false;
  // Depth below which the walk does not descend (0: no limit); holes are
  // always searched completely.
  int32_t MaxLevel = 0;

  void DoIt() override;
  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return e->Is<TPolyLineElement>(); }
  void Process(TElement* e) override;

 private:
  // The lines met so far: open addressing over their addresses, which
  // never reads the lines; a hash set's node per line cost a heap block
  // and a scattered read each on layers of a hundred thousand lines.
  class Seen {
   public:
    // False when the element was met before.
    bool Insert(const TElement* e);
    // Gives the room back as well.
    void Clear() {
      std::vector<const TElement*>().swap(slots_);
      used_ = 0;
    }

   private:
    void Grow();
    std::vector<const TElement*> slots_;
    size_t used_ = 0;
  };
  TOwnerEntity* found_ = nullptr;
  Seen seen_;
  int holesDepth_ = 0;
};

void RegisterModelWalkerClasses();

}  // namespace sulka
