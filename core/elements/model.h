#pragma once
// Models describe objects and tools as data: a class, property values as
// text, contained models and links that copy values between the live objects
// the models stand for. A model is a child of the object it describes.

#include <string>

#include "core/elements/forward.h"
#include "core/elements/element.h"

namespace sulka {

class TModelProperties;

class TPropertyModel : public TOwnerEntity {
  SULKA_CLASS(TPropertyModel, TOwnerEntity)
 public:
  TPropertyModel() = default;

  std::string Alias;
  std::string Value;
  bool LinkOnly = false;

  TOwnerEntity* GetLinks();
  bool GetNoLinks() const;
  void SetNewSourceLink(TElement* target);
  void SetNewDestinationLink(TElement* target);

  // The object the model stands for.
  virtual TElement* LiveObject();
};

class TElementModel : public TPropertyModel {
  SULKA_CLASS(TElementModel, TPropertyModel)
 public:
  TElementModel() = default;

  std::string ElementClassName;
  std::string AttachToPropertyName;
  std::string Comment;
  int32_t ImageIndex = 0;

  TModelProperties* GetModelProperties();
  TOwnerEntity* GetModelElements();
  TStringListElement* GetImages();
  bool GetNoModelProperties() const;
  bool GetNoModelElements() const;
  bool GetNoImages() const;
  void SetNewPropertyName(const std::string& name);
  TPropertyModel* GetLastPropertyModel() const;
  void SetNewElementName(const std::string& name);
  void SetNewImage(const std::string& value);

  TElement* LiveObject() override;
};

class TToolModel : public TElementModel {
  SULKA_CLASS(TToolModel, TElementModel)
 public:
  TToolModel() = default;

  bool DynamicTool = false;
  std::string ShortCut;

  TOwnerEntity* GetModelTools();
  bool GetNoModelTools() const;
  void SetNewToolName(const std::string& name);
  TToolModel* GetLastTool() const;
};

// The "PROPERTIES" container: by-name property access reads and writes its
// property models, so a script can set a model's values by assignment.
class TModelProperties : public TOwnerEntity {
  SULKA_CLASS(TModelProperties, TOwnerEntity)
 public:
  TModelProperties() = default;
  TPropertyModel* PropertyModel(std::string_view name);
  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;
};

class TModelLink : public TOwnerEntity {
  SULKA_CLASS(TModelLink, TOwnerEntity)
 public:
  TModelLink() = default;
  virtual TElement* GetDestination() const { return nullptr; }
  virtual TElement* GetSource() const { return nullptr; }
  // The linked model, held as the link's only child.
  TElement* Target() const;
  void SetTarget(TElement* e);

 protected:
  TPropertyModel* NearestPropertyModel() const;
};

class TSourceModelLink : public TModelLink {
  SULKA_CLASS(TSourceModelLink, TModelLink)
 public:
  TSourceModelLink() = default;
  TElement* GetSource() const override { return Target(); }
  TElement* GetDestination() const override;
};

class TDestinationModelLink : public TModelLink {
  SULKA_CLASS(TDestinationModelLink, TModelLink)
 public:
  TDestinationModelLink() = default;
  TElement* GetSource() const override;
  TElement* GetDestination() const override { return Target(); }
};

// Copies one value along a link between live objects.
void ApplyModelLink(TModelLink* link);
// Applies every link in a "LINKS" container.
void ApplyModelLinks(TPropertyModel* model);

void RegisterModelModule();

}  // namespace sulka
