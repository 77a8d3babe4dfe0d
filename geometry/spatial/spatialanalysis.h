#pragma once
// Whether two geometries meet (lines, areas, multi-areas part by part), and
// the geometry tools run by scripts on two areas, of which only the union of
// line-bounded areas is carried out: by building areas anew from the
// boundary lines the two do not share.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"
#include "geometry/geometryclasses.h"

namespace sulka {

class TSpatialAnalysisTool : public TTechnology {
  SULKA_CLASS(TSpatialAnalysisTool, TTechnology)
 public:
  TSpatialAnalysisTool() = default;

  // Set by a test that found a line inside an area or a boundary running
  // along another; cleared at the start of every test.
  bool Overlap = false;

  bool TestGeometries(TGeometry* g1, TGeometry* g2);
  bool TestLines(TPolyLineElement* l1, TPolyLineElement* l2);
  bool TestLineArea(TPolyLineElement* line, TAreaElement* area);
  bool TestAreas(TAreaElement* a1, TAreaElement* a2);

  // Segment against segment of two vertex chains: a proper crossing counts,
  // and with countTouches a collinear overlap too (setting Overlap); a touch
  // at a single point never does. The close flags add the closing segment of
  // a ring.
  bool BoundaryCrossing(const std::vector<TPointRec>& p, const std::vector<TPointRec>& q, bool countTouches,
                        bool closeQ, bool closeP);

  void DoIt() override {}

 private:
  bool LineMeetsAreaPart(const std::vector<TPointRec>& line, TAreaElement* part);
  bool AreaPartsMeet(TAreaElement* p, TAreaElement* q);
  // Points and segments of two lines within this distance meet; nothing
  // changes it, so lines are compared exactly.
  double tolerance_ = 0;
};

// A tool on two geometries; the output belongs to the tool.
class TGeometryTool : public TTool {
  SULKA_CLASS(TGeometryTool, TTool)
 public:
  TGeometryTool() = default;

  TGeometry* GetGeometry1() const { return geometry1_.get(); }
  TGeometry* GetGeometry2() const { return geometry2_.get(); }
  void SetGeometry1(TGeometry* g) { geometry1_ = g; }
  void SetGeometry2(TGeometry* g) { geometry2_ = g; }

  // Validates the geometries, sets Error and answers whether to go on.
  virtual bool CheckGeometries();
  std::string GetArgumentName(int index) override;
  // The previous output is freed.
  void SetOutput(TElement* e) override;

 private:
  ElementRef<TGeometry> geometry1_;
  ElementRef<TGeometry> geometry2_;
  ElementRef<TElement> owned_;
};

// Error: 0 done; 1 not an area of a supported class; 2 a geometry missing;
// 3 classes differ; 4 no shared boundary line; 6 not available for these.
class TGeometryUnion : public TGeometryTool {
  SULKA_CLASS(TGeometryUnion, TGeometryTool)
 public:
  TGeometryUnion() = default;
  bool CheckGeometries() override;
  void DoIt() override;
};

class TGeometryDifference : public TGeometryTool {
  SULKA_CLASS(TGeometryDifference, TGeometryTool)
 public:
  TGeometryDifference() = default;
  bool CheckGeometries() override { return false; }
  void DoIt() override;
};

class TGeometryIntersection : public TGeometryTool {
  SULKA_CLASS(TGeometryIntersection, TGeometryTool)
 public:
  TGeometryIntersection() = default;
  bool CheckGeometries() override { return false; }
  void DoIt() override;
};

void RegisterSpatialAnalysisClasses();

}  // namespace sulka
