#pragma once
// Thematic maps: named selections of the project's layers, each drawn with
// settings of its own. A project keeps one set (TThematicMaps, "MAPS" in the
// object model, stored in the project's map file .FMP); the set holds maps,
// a map holds thematic layers. A thematic layer owns no map data: a reset
// looks up the project layer of its LayerName and holds it as a child, so
// drawing the thematic layer draws that layer with the thematic layer's
// interpret. Another set (the user's own maps, another project's) can be
// connected: its layers are placed, through connections, just before the
// layers of the same name in the maps of the same name.
//
// The paths to the project layers (LayersPath, UserMapsPath) come from the
// map file, which anyone may hand over: they are walked as plain dotted
// paths, never run as script lines, so a map file cannot start a tool.

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

class TThematicMap;
class TThematicLayer;

// The container a layers path names: dotted steps, each a published object
// property or a child by name (FINDELEMENTBYNAME and FINDELEMENTBYCLASS
// allowed), from the world when the first step is "WORLD", else from the
// world's object model. Nothing is created or run. Nil when the path is
// empty, is anything else or names no container.
TEntity* ResolveLayersPath(std::string_view path);

class TThematicMapEntity : public TRectEntity {
  SULKA_CLASS(TThematicMapEntity, TRectEntity)
 public:
  TThematicMapEntity() = default;

  std::string LayersPath;
  std::string Comment;

  // Base: the box from the children.
  virtual void SetReset(bool v);
  // Base: nothing.
  virtual void Clear() {}
  void SetClearIt(bool v) {
    if (v) Clear();
  }
  // The layers entity the last reset found (not owned).
  TEntity* LayersEntity() const { return layers_.get(); }

 protected:
  void SetLayersEntity(TEntity* e) { layers_ = e; }

 private:
  ElementRef<TEntity> layers_;
};

class TThematicMaps : public TThematicMapEntity {
  SULKA_CLASS(TThematicMaps, TThematicMapEntity)
 public:
  TThematicMaps() = default;

  std::string Version;
  std::string UserMapsPath;
  std::string MapName;

  void SetNewMap(const std::string& name);
  TThematicMap* GetLastMap() const;
  // The map named MapName, letter case ignored.
  TThematicMap* GetActualMap() const;
  TThematicMap* FindMap(std::string_view name) const;
  void SetConnectMaps(TElement* other);
  void SetDisConnectMaps(TElement* other);

  void SetReset(bool v) override;
  void Clear() override;

  // Whether this set is the other one or holds it through its connected
  // sets (at any depth).
  bool Holds(const TThematicMaps* other) const;
};

class TThematicMap : public TThematicMapEntity {
  SULKA_CLASS(TThematicMap, TThematicMapEntity)
 public:
  TThematicMap() = default;

  bool UserMap = false;

  void SetNewLayer(const std::string& name);
  TThematicLayer* GetLastLayer() const;

  void SetReset(bool v) override;
  void Clear() override;
};

// ConnectionType 1: a connection a set put into a map, holding the other
// set's layers; 0: the holder of the connected sets ("_CONNECT" of a set).
class TThematicConnection : public TThematicMapEntity {
  SULKA_CLASS(TThematicConnection, TThematicMapEntity)
 public:
  TThematicConnection() = default;

  int32_t ConnectionType = 0;

  void SetReset(bool v) override;
  void Clear() override;
};

class TThematicLayer : public TInterpretLayer {
  SULKA_CLASS(TThematicLayer, TInterpretLayer)
 public:
  TThematicLayer() = default;

  std::string LayerName;
  std::string Comment;
  std::string ItemsString;
  std::string SetupScript;
  bool NoColor = false;

  bool GetSimpleLines() const { return simpleLines_; }
  void SetSimpleLines(bool v);
  bool GetLinePoints() const { return linePoints_; }
  void SetLinePoints(bool v);
  const std::string& GetPropertyName() const { return propertyName_; }
  void SetPropertyName(const std::string& v);
  double GetTextSize() const { return textSize_; }
  void SetTextSize(double v);
  bool GetFillBackGround() const { return fillBackGround_; }
  void SetFillBackGround(bool v);

  // The layer's colour code. Interprets of the block format take a window
  // colour, so they get the code's colour.
  void SetLayerColor(int32_t code);

  bool IsLineLayer() const;
  void SetInterpret(TInterpret* interpret) override;
  void SetAsText(bool v) override;
  // Removes every child (the project layers it showed).
  void Clear();

 private:
  void Push(const char* name, const std::string& text);
  void PushLabelSettings();
  void PushWindowColor();

  bool simpleLines_ = false;
  bool linePoints_ = false;
  std::string propertyName_;
  double textSize_ = 0;
  bool fillBackGround_ = false;
};

// Removes every child of the container without freeing it; a child that
// kept owners and has none left afterwards is freed.
void RemoveAllChildren(TEntity* e);

void RegisterThematicMapModule();

}  // namespace sulka
