#pragma once
// The two levels of the forest map brought together: the stand groups of
// the detail map placed under the stands of the basic map that contain
// them (the groups outside every stand or across several are listed), and
// the felling areas attached to the detail stand group under each of them.

#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ForestModel;

class TCheckForestConnection : public TTool {
  SULKA_CLASS(TCheckForestConnection, TTool)
 public:
  TCheckForestConnection() = default;

  TEntity* GetDetLayer() const { return layer_.get(); }
  void SetDetLayer(TEntity* e) { layer_ = e; }
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  // Under the stand of the group's own letter in the found stand's
  // sub-compartment, not under the found stand itself.
  bool FixPorost = false;

  // What the last run did: parts under no stand, groups over several
  // stands, groups that moved to another stand, groups without geometry.
  int32_t Missing = 0;
  int32_t Multiple = 0;
  int32_t Updated = 0;
  int32_t WithoutGeometry = 0;

  void DoIt() override;

 private:
  ElementRef<TEntity> layer_;
  ElementRef<TElement> model_;
};

class TFindDETforTEZ : public TTool {
  SULKA_CLASS(TFindDETforTEZ, TTool)
 public:
  TFindDETforTEZ() = default;

  TEntity* GetDET() const { return det_.get(); }
  void SetDET(TEntity* e) { det_ = e; }
  TEntity* GetTEZ() const { return tez_.get(); }
  void SetTEZ(TEntity* e) { tez_ = e; }

  // Areas the last run attached to a stand group.
  int32_t Assigned = 0;

  void DoIt() override;

 private:
  ElementRef<TEntity> det_;
  ElementRef<TEntity> tez_;
};

void RegisterForestConnectionModule();

}  // namespace sulka
