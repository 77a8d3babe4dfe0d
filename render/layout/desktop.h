#pragma once
// Print layouts: a desktop is one sheet holding views, texts and drawings;
// a multi-page desktop lays desktops side by side and numbers them; a view
// is a window on a desktop showing a map model at a scale, built from the
// view's model script and clipped to what the view shows.

#include <string>
#include <string_view>

#include "core/files/filesystem.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"

namespace sulka {

class TModelScript;
class TView;

class TDesktop : public TDrawRectangle {
  SULKA_CLASS(TDesktop, TDrawRectangle)
 public:
  TDesktop();
  explicit TDesktop(RawInit r) : TDrawRectangle(r) {}
  TElement* GetDataElement() const { return data_.get(); }
  // The element held before is freed; the new one becomes a child.
  void SetDataElement(TElement* e);

 private:
  ElementRef<TElement> data_;
};

class TMultiPageDesktop : public TRectEntity {
  SULKA_CLASS(TMultiPageDesktop, TRectEntity)
 public:
  TMultiPageDesktop() = default;

  TDesktop* GetActualPage() const { return actual_.get(); }
  void SetActualPage(TDesktop* page) { actual_ = page; }
  void SetFindPageNumber(int32_t n);
  int32_t GetActualNumber() const;
  int32_t GetActualLeftNumber() const { return NeighbourNumber(-1, 0); }
  int32_t GetActualRightNumber() const { return NeighbourNumber(1, 0); }
  int32_t GetActualTopNumber() const { return NeighbourNumber(0, 1); }
  int32_t GetActualBottomNumber() const { return NeighbourNumber(0, -1); }
  void SetPageNumberToDelete(int32_t n);
  void SetFillNumbers(bool);

  std::string LeftNumberTextName, RightNumberTextName, NumberTextName, TopNumberTextName, BottomNumberTextName;
  std::string NoNumberText;
  double Overlap = 0;
  double RealOverlap = 0;

  int PageCount() const;
  TDesktop* GetPage(int index) const;
  TDesktop* PageAt(double x, double y) const;
  // Position + 1 of the page holding the point; 0 for none or without an
  // actual page.
  int32_t PageNumberAt(double x, double y) const;

 private:
  int32_t NeighbourNumber(int dx, int dy) const;
  ElementRef<TDesktop> actual_;
};

class TDeskTopFile : public TFileElement {
  SULKA_CLASS(TDeskTopFile, TFileElement)
 public:
  TDeskTopFile() = default;
};

class TMapSheetTemplate : public TDesktop {
  SULKA_CLASS(TMapSheetTemplate, TDesktop)
 public:
  TMapSheetTemplate() = default;
  explicit TMapSheetTemplate(RawInit r) : TDesktop(r) {}
};

class TmapSheet : public TMapSheetTemplate {
  SULKA_CLASS(TmapSheet, TMapSheetTemplate)
 public:
  TmapSheet() = default;
  explicit TmapSheet(RawInit r) : TMapSheetTemplate(r) {}
  std::string GetSave() const { return save_; }
  void SetSave(const std::string& v);

 private:
  std::string save_;
};

class TMapSheets : public TOwnerEntity {
  SULKA_CLASS(TMapSheets, TOwnerEntity)
 public:
  TMapSheets() = default;
};

class TViewProjection : public TProjection {
  SULKA_CLASS(TViewProjection, TProjection)
 public:
  TViewProjection() = default;

  TView* GetView() const { return view_.get(); }
  void SetView(TView* view);
  void Recalculate();

  void GetPageModelRect(TRectRec& rect) const override;
  void GetDrawModelRect(TRectRec& rect) const override { rect = {}; }
  void SetCenter(const TPointRec& center) override;
  void SetCenter_X(double x) override;
  void SetCenter_Y(double y) override;
  void SetScale(double scale) override;
  void FitRect(const TRectRec& rect) override;
  void SetDrawRectFromModel(const TRectRec&) override {}

  // View coordinates from the view's lower-left corner, Y upwards.
  TPointRec ViewToModel(double x, double y) const;
  TRectRec ViewRectToModel(double x1, double y1, double x2, double y2) const;

 private:
  ElementRef<TView> view_;
};

class TView : public TDrawRectangle {
  SULKA_CLASS(TView, TDrawRectangle)
 public:
  TView();
  explicit TView(RawInit r) : TDrawRectangle(r) {}

  TViewProjection* GetProjection();
  TElement* GetModel() const { return model_.get(); }
  void SetModel(TElement* model);
  // The first model-script child, made (as "Model Script") on first use.
  TModelScript* GetModelScript();
  TModelScript* FindModelScript() const;

  double GetModelCenterX();
  double GetModelCenterY();
  void SetModelCenterX(double x) { GetProjection()->SetCenter_X(x); }
  void SetModelCenterY(double y) { GetProjection()->SetCenter_Y(y); }
  TRectRec GetModelRect();
  double GetModelMinX() { return GetModelRect().MinX; }
  double GetModelMinY() { return GetModelRect().MinY; }
  double GetModelMaxX() { return GetModelRect().MaxX; }
  double GetModelMaxY() { return GetModelRect().MaxY; }
  double GetScale() { return GetProjection()->GetScale(); }
  void SetScale(double s) { GetProjection()->SetScale(s); }
  double GetAngle() { return GetProjection()->GetAngle(); }
  void SetAngle(double a) { GetProjection()->SetAngle(a); }
  double GetRotateCenterX() { return GetProjection()->GetRotateCenter_X(); }
  void SetRotateCenterX(double v) { GetProjection()->SetRotateCenter_X(v); }
  double GetRotateCenterY() { return GetProjection()->GetRotateCenter_Y(); }
  void SetRotateCenterY(double v) { GetProjection()->SetRotateCenter_Y(v); }
  double GetVirtualScale() { return GetProjection()->GetVirtualScale(); }
  void SetVirtualScale(double v) { GetProjection()->SetVirtualScale(v); }

  std::string ControlViewName;
  double ModelDeltaX = 0;
  double ModelDeltaY = 0;
  bool ReadAfter = false;
  std::string DataDirectory;

  virtual void CreateEmptyModel();
  virtual void SetReadModel(bool value);
  void BuildModel();

 private:
  TView* ControlView();
  ElementRef<TViewProjection> projection_;
  ElementRef<TElement> model_;
  bool followingX_ = false;
  bool followingY_ = false;
};

// The child of the owner with that name (case ignored) when it is a view.
TView* FindView(TElement* owner, std::string_view name);

void RegisterDesktopModule();

}  // namespace sulka
