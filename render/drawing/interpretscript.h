#pragma once
// Which interpret draws which element. An interpret script holds, for each
// pass of a drawing, a tree of class nodes ordered by class inheritance,
// each naming the interpret for the elements of its class, and instance
// nodes naming the interpret for one particular element. Interpret layers
// are map layers that carry their own interpret, the class it draws, colour
// and symbol overrides, a scale range, a virtual scale, a transparency and
// an on/off switch.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/element.h"
#include "geometry/rectentity.h"

namespace sulka {

class TDevice;
class TInterpret;
class TISInstances;

// The node for one element.
class TISInstance : public TOwnerEntity {
  SULKA_CLASS(TISInstance, TOwnerEntity)
 public:
  TISInstance() = default;

  // Out of line: TInterpret is only declared here.
  virtual TInterpret* GetInterpret() const;
  // Frees the previous interpret; the new one is held as a child.
  virtual void SetInterpret(TInterpret* interpret);
  virtual bool IsItsElement(TElement* e) const { return e && e == element_.get(); }
  virtual bool IsItsClassRef(const ElementClass* cls) const;
  virtual TInterpret* InterpretFor(TElement* e);
  virtual void StartInterprets(TDevice* device);
  virtual void FinishInterprets();
  virtual void UpdateCaption();

  TElement* GetElement() const { return element_.get(); }
  void SetElement(TElement* e) {
    element_ = e;
    UpdateCaption();
  }

 private:
  ElementRef<TInterpret> interpret_;
  ElementRef<TElement> element_;
};

// The child nodes of a class node; also one pass of a script.
class TISInstances : public TOwnerEntity {
  SULKA_CLASS(TISInstances, TOwnerEntity)
 public:
  TISInstances() = default;
  TISInstance* Node(int index) const;
};

// The node for the elements of a class and of the classes derived from it.
class TISClass : public TISInstance {
  SULKA_CLASS(TISClass, TISInstance)
 public:
  TISClass() = default;

  const ElementClass* GetElementClass() const { return class_; }
  void SetElementClass(const ElementClass* cls);
  std::string GetElementClassName() const { return class_ ? class_->Name : std::string(); }
  // An unknown name leaves no class.
  void SetElementClassName(const std::string& name);

  bool IsItsElement(TElement* e) const override;
  bool IsItsClassRef(const ElementClass* cls) const override;
  TInterpret* InterpretFor(TElement* e) override;
  void StartInterprets(TDevice* device) override;
  void FinishInterprets() override;
  void UpdateCaption() override;

  // The child node list, made on first use.
  virtual TISInstances* GetInstances();
  // Places the instance node under the most specific class node that
  // accepts its element.
  virtual void SetNextInstance(TISInstance* node);
  // Places the class node below its nearest ancestor class's node and takes
  // the nodes of its own classes under it.
  virtual void InsertClass(TISClass* node);
  void SetNextClass(TISInstance* node);

  TISClass* FindClassNode(const ElementClass* cls);
  TISInstance* FindInstanceNode(TElement* e);
  TISInstance* FindByInterpretName(const std::string& name);
  bool HasNoChildren();

 protected:
  const ElementClass* class_ = nullptr;

 private:
  ElementRef<TISInstances> instances_;
};

class TInterpretScript : public TISClass {
  SULKA_CLASS(TInterpretScript, TISClass)
 public:
  TInterpretScript();
  explicit TInterpretScript(RawInit r) : TISClass(r) {}

  void UpdateCaption() override;
  // The current pass; pass 0 is made when there is none.
  TISInstances* GetInstances() override;

  TISInstance* GetActualItem() const;
  int32_t Error = 0;
  bool GetIsError() const { return Error > 0; }
  int32_t GetPass() const { return pass_; }
  void SetPass(int32_t pass);
  int32_t GetPassesCount() const { return static_cast<int32_t>(passes_.size()); }
  void SetPassesCount(int32_t count);
  bool NoRect = false;

  // --- editing ---
  void SetNewElement(TElement* e);
  void SetNewClassName(const std::string& name);
  TElement* GetActualElement();
  void SetActualElement(TElement* e);
  std::string GetActualClassName();
  void SetActualClassName(const std::string& name);
  TInterpret* GetActualInterpret();
  void SetActualInterpret(TInterpret* interpret);
  std::string GetActualInterpretName();
  void SetActualInterpretName(const std::string& name);
  void SetFindElement(TElement* e);
  void SetFindClassName(const std::string& name);
  void SetFindInterpretName(const std::string& name);
  void SetDeleteActualItem(bool);
  void AddClass(const ElementClass* cls);
  void AddClassInterpret(const ElementClass* cls, TInterpret* interpret);

 private:
  bool ActualIsScript() const { return GetActualItem() == this; }
  void SetActual(TISInstance* node) { actual_ = node; }
  void TakeOutOfPass(TISInstance* node);

  std::vector<ElementRef<TISInstances>> passes_;
  int32_t pass_ = 0;
  ElementRef<TISInstance> actual_;
};

class TInterpretLayer : public TRectEntity {
  SULKA_CLASS(TInterpretLayer, TRectEntity)
 public:
  TInterpretLayer() = default;

  const ElementClass* GetLayerClass() const { return layerClass_; }
  std::string GetLayerClassName() const { return layerClass_ ? layerClass_->Name : std::string(); }
  void SetLayerClassName(const std::string& name);
  std::string LayerType;
  std::string Path;
  int32_t GetColor() const { return color_; }
  void SetColor(int32_t v);
  bool GetUseColor() const { return useColor_; }
  void SetUseColor(bool v);
  int32_t GetSymbol() const { return symbol_; }
  void SetSymbol(int32_t v);
  bool GetUseSymbol() const { return useSymbol_; }
  void SetUseSymbol(bool v);
  bool SwitchedOff = false;
  TInterpret* GetInterpret() const;
  // Owned, not a child; the layer's settings are pushed into it.
  virtual void SetInterpret(TInterpret* interpret);
  std::string GetInterpretName() const;
  // The interpret of the named class; the present one stays when its name
  // is the same.
  void SetInterpretName(const std::string& name);
  double MinScaleNumber = 0;
  double MaxScaleNumber = 0;
  double VirtualScale = 0;
  double BackVirtualScale = 0;
  bool GetAsText() const { return asText_; }
  virtual void SetAsText(bool v) { asText_ = v; }
  int32_t GetTransparency() const { return transparency_; }
  void SetTransparency(int32_t v) { transparency_ = v; }

 protected:
  void Destroying() override;

 private:
  void Push(const char* name, const std::string& text);
  const ElementClass* layerClass_ = nullptr;
  int32_t color_ = 0;
  bool useColor_ = false;
  int32_t symbol_ = 0;
  bool useSymbol_ = false;
  ElementRef<TInterpret> interpret_;
  bool asText_ = false;
  int32_t transparency_ = 0;
};

// Layers; its box grows with each one added.
class TInterpretContainer : public TRectEntity {
  SULKA_CLASS(TInterpretContainer, TRectEntity)
 public:
  TInterpretContainer() = default;
  void SetNextElement(TElement* e) override;
};

// The layer as a planner names it: what it holds, then its source
// ("Plochy (VRANOV.BLK)"); the layers read from one file all carry the
// file's name. A kind without a word of its own gives the name alone.
std::string InterpretLayerCaption(const TInterpretLayer& layer);

void RegisterInterpretScriptModule();

}  // namespace sulka
