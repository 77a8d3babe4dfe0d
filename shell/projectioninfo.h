#pragma once
// The view history of a map window and its named views. The model
// (TProjectionInfoModel, the system register's "Projection") keeps the
// history, newest entry first, and the views saved under names; it stores
// and loads as an object file. The projections frame sits in a tool bar and
// among the window's monitors: it records every projection change the
// window reports (56), steps back (F8) and forward (Shift+F8) and restores
// named views; a restore redraws (36) without being recorded again.

#include <cstdint>
#include <string>

#include <memory>
#include <string_view>
#include <vector>

#include "ui/formtool.h"

namespace sulka {

class TProjection;
class TProjectionsFrame;

// One view: centre, scale number and symbol scale; a named view carries its
// name.
class TProjectionInfo : public TOwnerElement {
  SULKA_CLASS(TProjectionInfo, TOwnerElement)
 public:
  TProjectionInfo() = default;
  double X = 0;
  double Y = 0;
  double Scale = 0;
  double VirtualScale = 0;
};

// The history: the newest entry at index 0.
class TProjectionInfoEntity : public TOwnerEntity {
  SULKA_CLASS(TProjectionInfoEntity, TOwnerEntity)
 public:
  TProjectionInfoEntity() = default;

  int32_t ActualInfoIndex = 0;
  bool GetNoNext() const { return ActualInfoIndex <= 0; }
  bool GetNoPrevious() const { return ActualInfoIndex >= GetLastIndex(); }
  // Records the projection as the newest entry; the entries newer than the
  // current one leave the history.
  void SetNewProjection(TProjection* p);
  // The current entry; an empty history first gets a starting entry.
  TProjectionInfo* Actual();
  TProjectionInfo* Entry(int index) const;
};

class TProjectionInfoModel : public TOwnerEntity {
  SULKA_CLASS(TProjectionInfoModel, TOwnerEntity)
 public:
  TProjectionInfoModel() = default;
  TProjectionInfoEntity* GetProjections();
  TOwnerEntity* GetNamedProjections();
  // The named view of that name, letter case ignored.
  TProjectionInfo* FindNamed(std::string_view name);
};

// The small frame of three buttons.
class TProjections_Frame {
 public:
  static constexpr int32_t kWidth = 104;
  static constexpr int32_t kHeight = 23;
  explicit TProjections_Frame(TProjectionsFrame* tool);
  IControl* Control() const { return frame_.get(); }
  IControl* Previous() const;
  IControl* Next() const;
  IControl* UserProjections() const;

 private:
  ControlRef frame_;
};

// The stay-on-top window of named views.
class TNamedProjections_Form {
 public:
  explicit TNamedProjections_Form(TProjectionsFrame* tool);
  ~TNamedProjections_Form();
  TNamedProjections_Form(const TNamedProjections_Form&) = delete;
  TNamedProjections_Form& operator=(const TNamedProjections_Form&) = delete;

  IForm* Form() const;
  IControl* List() const;
  IControl* NameEdit() const;
  void SetNames(const std::vector<std::string>& names);
  void AddName(const std::string& name);
  void RemoveName(const std::string& name);
  // The buttons and the list as the user uses them.
  void AddCurrent();
  void DeleteSelected();
  void ShowSelected();

 private:
  TProjectionsFrame* Tool() const;
  ControlRef form_;
  int32_t tool_ = 0;
};

class TProjectionsFrame : public TFenraFrame {
  SULKA_CLASS(TProjectionsFrame, TFenraFrame)
 public:
  TProjectionsFrame() = default;
  explicit TProjectionsFrame(RawInit r) : TFenraFrame(r) {}

  TProjectionInfoModel* GetProjections() const { return model_.get(); }
  void SetProjections(TProjectionInfoModel* m);
  void SetNext(bool);
  void SetPrevious(bool);
  void SetUserProjections(bool open);
  void SetNewNamedProjection(const std::string& name);
  void SetDeleteNamedProjection(const std::string& name);
  void SetShowNamedProjection(const std::string& name);

  void CreateFrame() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  virtual void OnFormClosed(TFenraMessage*& msg, bool& handled);

  TProjections_Frame* Buttons() const { return buttons_.get(); }
  TNamedProjections_Form* NamedWindow() const { return named_.get(); }

 protected:
  void Destroying() override;

 private:
  void Restore(TProjectionInfo* info);
  void UpdateButtons();
  void Record(TProjection* p);

  ElementRef<TProjectionInfoModel> model_;
  std::unique_ptr<TProjections_Frame> buttons_;
  std::unique_ptr<TNamedProjections_Form> named_;
};

void RegisterProjectionInfoModule();

}  // namespace sulka
