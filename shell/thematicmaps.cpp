/*
 * Builds, fills and connects sets of thematic maps, and hands each thematic layer's settings to
 * the interpret that draws it. A map starts out as names only: a reset resolves its LayersPath
 * from the world, looks up the project layer behind each thematic layer and adds it, or what its
 * wrapper holds, as children, so layers have nothing to draw until a reset has run. Connecting
 * puts another set's layers into this set's maps through connections and records that set in a
 * holder, which the check against cycles walks. Layer settings are kept in the layer and pushed
 * again whenever an interpret is set.
 */
#include "shell/thematicmaps.h"

#include <algorithm>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpret.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "e_ThematicMap";
// The suffix and the holder's name are the same text but do not clash: the suffix ends the names
// of connections inside a map, while the holder is a child of the set itself.
constexpr std::string_view kConnectSuffix = "_CONNECT";
constexpr std::string_view kTextSuffix = "_txt";
constexpr std::string_view kHolderName = "_CONNECT";

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// The child of the container named like the text (case ignored) and of the class.
template <class T> T* ChildNamed(const TEntity* e, std::string_view name) {
  // With several children of one name, the first in child order wins; children of another class
  // are passed over even when the name fits.
  for (TElement* c : e->Children())
    if (c && c->Is<T>() && NameEquals(c, name)) return static_cast<T*>(c);
  return nullptr;
}

void ReportNotFound(TElement* from, const std::string& what, const std::string& path) {
  PostText(from, MessageCode::ProtocolText, what + ": Layers entity " + path + " not found");
}

}  // namespace

namespace {

// One step of a layers path: a published object property, a child by name,
// or FINDELEMENTBYNAME(name) / FINDELEMENTBYCLASS(class) on a container.
// Anything else names nothing.
TElement* PathStep(TElement* from, std::string_view step) {
  if (!from) return nullptr;
  const size_t open = step.find('(');
  if (open != std::string_view::npos) {
    // The step holds at least the '(' found above, so back() is valid here. Text after the closing
    // parenthesis makes the step name nothing.
    if (step.back() != ')') return nullptr;
    const std::string fn = AsciiUpperCase(Trimmed(step.substr(0, open)));
    // The 2 takes off both parentheses: in "FINDELEMENTBYNAME(Abc)" the '(' is at 17 and the size
    // is 22, so 22 - 17 - 2 = 3 characters, "Abc", are left.
    const std::string arg = Trimmed(step.substr(open + 1, step.size() - open - 2));
    TEntity* e = from->AsEntity();
    if (!e || arg.empty() || arg.find_first_of("()'=") != std::string::npos) return nullptr;
    if (fn == "FINDELEMENTBYNAME") return e->FindElementByName(arg);
    if (fn == "FINDELEMENTBYCLASS") {
      const ElementClass* cls = FindElementClass(arg);
      return cls ? e->FindElementByClass(*cls) : nullptr;
    }
    return nullptr;
  }
  const std::string name = Trimmed(step);
  if (name.empty() || name.find_first_of("'= \t") != std::string::npos) return nullptr;
  // A readable object property goes before a child of the same name, and its value is the answer
  // even when it is null. Properties of other kinds do not count, so the name is then looked up
  // among the children.
  const PropInfo* p = from->ClassType().FindProp(name);
  if (p && p->Kind == tkClass && p->CanRead()) return GetObjectPropByName(from, name);
  TEntity* e = from->AsEntity();
  return e ? e->FindElementByName(name) : nullptr;
}

}  // namespace

TEntity* ResolveLayersPath(std::string_view text) {
  const std::string path = Trimmed(text);
  if (path.empty()) return nullptr;
  TWorld* world = World();
  if (!world) return nullptr;
  // Split at the dots outside parentheses.
  std::vector<std::string_view> steps;
  int depth = 0;
  size_t start = 0;
  // The loop goes one past the last character so that the final step is pushed too.
  // "WORLD.A.FINDELEMENTBYNAME(b.c)" gives three steps, because the dot inside the parentheses is
  // met at depth 1.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] == '(') ++depth;
    else if (i < path.size() && path[i] == ')') --depth;
    else if (i == path.size() || (path[i] == '.' && depth == 0)) {
      steps.push_back(std::string_view(path).substr(start, i - start));
      start = i + 1;
    }
    // Rejects nested parentheses and a ')' without its '('. A '(' left open at the end gets
    // through here, but PathStep refuses that step because it does not end in ')'.
    if (depth < 0 || depth > 1) return nullptr;
  }
  TElement* at = world->GetObjectModel();
  size_t first = 0;
  // Only the first step may mean the world; later on, "WORLD" is an ordinary name. The path
  // "WORLD" alone leaves no steps to walk and answers the world itself.
  if (!steps.empty() && AsciiUpperCase(Trimmed(steps[0])) == "WORLD") {
    at = world;
    first = 1;
  }
  for (size_t i = first; i < steps.size() && at; ++i) at = PathStep(at, steps[i]);
  return at ? at->AsEntity() : nullptr;
}

void RemoveAllChildren(TEntity* e) {
  if (!e) return;
  // Goes from the last child down, so that a removal does not shift the indices still to be
  // visited.
  for (int i = e->GetCount() - 1; i >= 0; --i) {
    TElement* c = e->GetElement(i);
    // Must be read before the removal: afterwards, a child without owners could be one that never
    // had a counted owner, and such a child is not to be freed. When the flag is false, the child
    // is not touched again after DeleteElement.
    const bool kept = c && c->GetOwnersCount() > 0;
    e->DeleteElement(i);
    if (kept && c->HasNoOwner()) c->Free();
  }
}

// ---------------------------------------------------------------------------
// TThematicMapEntity

SULKA_DEFINE_CLASS(TThematicMapEntity, kUnit) {
  using C = TThematicMapEntity;
  b.String<&C::LayersPath, &C::LayersPath>("LayersPath");
  // Reset and ClearIt have a setter and no getter, so assigning them works as a command. ClearIt
  // acts on true only, while the value given to Reset is left to the class's SetReset.
  b.Boolean<nullptr, &C::SetReset>("Reset").Never();
  b.Boolean<nullptr, &C::SetClearIt>("ClearIt").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
}

void TThematicMapEntity::SetReset(bool) { RecalculateBounds(); }

// ---------------------------------------------------------------------------
// TThematicMaps

SULKA_DEFINE_CLASS(TThematicMaps, kUnit) {
  using C = TThematicMaps;
  b.String<&C::Version, &C::Version>("Version");
  b.String<nullptr, &C::SetNewMap>("NewMap").Never();
  b.String<&C::UserMapsPath, &C::UserMapsPath>("UserMapsPath");
  b.String<&C::MapName, &C::MapName>("MapName");
  b.Object<TThematicMap, &C::GetLastMap>("LastMap").Never();
  b.Object<TThematicMap, &C::GetActualMap>("ActualMap").Never();
  b.Object<TElement, nullptr, &C::SetConnectMaps>("ConnectMaps").Never();
  b.Object<TElement, nullptr, &C::SetDisConnectMaps>("DisConnectMaps").Never();
}

// The new map copies the set's LayersPath as it is now; a later change of the set's path does not
// reach it. Names are not checked for duplicates, and FindMap answers the first map of a name.
void TThematicMaps::SetNewMap(const std::string& name) {
  auto* map = new TThematicMap();
  map->SetName(name);
  map->LayersPath = LayersPath;
  SetNextElement(map);
}

// Null also when the last child is not a map, for instance a connection holder, so it is
// dependable for a new map only right after SetNewMap.
TThematicMap* TThematicMaps::GetLastMap() const {
  return GetCount() > 0 ? GetElement(GetLastIndex())->As<TThematicMap>() : nullptr;
}

TThematicMap* TThematicMaps::FindMap(std::string_view name) const { return ChildNamed<TThematicMap>(this, name); }

TThematicMap* TThematicMaps::GetActualMap() const { return FindMap(MapName); }

// Only children that are maps are reset here. The connection holder is no TThematicMap, so the
// sets it holds are reset through the holder's own SetReset.
void TThematicMaps::SetReset(bool v) {
  if (!v) return;
  for (TElement* c : std::vector<TElement*>(Children()))
    if (auto* m = c ? c->As<TThematicMap>() : nullptr) m->SetReset(true);
  RecalculateBounds();
  if (Trimmed(UserMapsPath).empty()) return;
  TEntity* user = ResolveLayersPath(UserMapsPath);
  if (!user) {
    // An empty path means no user maps; one that names nothing is told.
    ReportNotFound(this, "ThematicMaps " + GetName(), UserMapsPath);
    return;
  }
  // Walks a copy of the child list, because AddElement gives the map an owner while the loop runs.
  for (TElement* c : std::vector<TElement*>(user->Children())) {
    auto* m = c ? c->As<TThematicMap>() : nullptr;
    if (!m) continue;
    m->UserMap = true;
    m->SetReset(true);
    // A second reset finds the user's maps already here.
    if (!m->IsOwnedBy(this)) AddElement(m);
  }
}

// Empties the set but keeps its maps and their thematic layers: each map lets go of the project
// layers it showed, and a connection directly in the set lets go of what it holds.
void TThematicMaps::Clear() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    TElement* c = GetElement(i);
    if (auto* con = c->As<TThematicConnection>()) con->Clear();
    else if (auto* m = c->As<TThematicMap>()) m->Clear();
  }
}

bool TThematicMaps::Holds(const TThematicMaps* other) const {
  // Sets reachable through the connected-set holders; each visited once.
  std::vector<const TThematicMaps*> todo{this};
  // Keeps the walk finite when sets are connected in a ring. A set reached by two ways may be
  // queued twice, so the check is made when it is taken out.
  std::vector<const TThematicMaps*> seen;
  while (!todo.empty()) {
    const TThematicMaps* s = todo.back();
    todo.pop_back();
    if (s == other) return true;
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    for (TElement* c : s->Children()) {
      auto* holder = c ? c->As<TThematicConnection>() : nullptr;
      // Connections of a type above 0 hold layers, not sets, so there is nothing to follow in
      // them.
      if (!holder || holder->ConnectionType > 0) continue;
      for (TElement* h : holder->Children())
        if (auto* held = h ? h->As<TThematicMaps>() : nullptr) todo.push_back(held);
    }
  }
  return false;
}

void TThematicMaps::SetConnectMaps(TElement* other) {
  auto* v = other ? other->As<TThematicMaps>() : nullptr;
  if (!v || v->GetCount() == 0) return;
  // Holds is also true for the set itself, so this refuses both connecting a set to itself and
  // closing a ring through sets connected earlier.
  if (v->Holds(this)) {
    Report("Sadu map " + v->GetName() + " nelze připojit do sady " + GetName() +
           ": sada by obsahovala sama sebe.");
    return;
  }
  for (TElement* mc : std::vector<TElement*>(v->Children())) {
    auto* m = mc ? mc->As<TThematicMap>() : nullptr;
    if (!m) continue;
    TThematicMap* tm = FindMap(m->GetName());
    if (!tm) {
      // SetNewMap appends the map, so GetLastMap on the next line answers that very map.
      SetNewMap(m->GetName());
      tm = GetLastMap();
    }
    // The place for the next layer that has no namesake in this map. It starts at the front and
    // then follows the last placed connection, which keeps such layers in the other set's order.
    int p = 0;
    for (TElement* lc : std::vector<TElement*>(m->Children())) {
      auto* l = lc ? lc->As<TThematicLayer>() : nullptr;
      if (!l) continue;
      std::string name = l->GetName() + std::string(kConnectSuffix);
      // A text layer and a drawn layer may share one name; the second suffix gives each its own
      // connection, such as "roads_CONNECT" and "roads_CONNECT_txt".
      if (l->GetAsText()) name += kTextSuffix;
      TThematicConnection* con = nullptr;
      // A connection left from an earlier call is used again, so layers of several sets with one
      // name gather in it and its place in the map stays.
      if (TElement* same = tm->FindElementByName(name); same && same->Is<TThematicConnection>())
        con = static_cast<TThematicConnection*>(same);
      if (!con) {
        con = new TThematicConnection();
        con->SetName(name);
        con->ConnectionType = 1;
        int at = -1;
        for (int i = 0; i < tm->GetCount(); ++i) {
          auto* own = tm->GetElement(i)->As<TThematicLayer>();
          if (own && NameEquals(own, l->GetName()) && own->GetAsText() == l->GetAsText()) {
            at = i;
            break;
          }
        }
        if (at >= 0) {
          tm->InsertElement(at, con);
          // The connection now stands at "at" and the map's own layer has moved to at + 1, so at +
          // 2 is just behind the pair. With layers a, b, c and a connected b, at is 1 and p
          // becomes 3; a following layer without a namesake is inserted at 3, before c.
          p = at + 2;
        } else {
          // After a match with the map's last layer, p lies past the end, where the connection has
          // to be appended instead of inserted.
          if (tm->GetLastIndex() < p) tm->SetNextElement(con);
          else tm->InsertElement(p, con);
          ++p;
        }
      }
      if (!l->IsOwnedBy(con)) con->SetNextElement(l);
    }
  }
  // A holder created here keeps the default ConnectionType 0, which Holds relies on to find
  // connected sets.
  auto* holder = FindOrCreateElement<TThematicConnection>(this, kHolderName);
  if (holder && !v->IsOwnedBy(holder)) holder->SetNextElement(v);
}

void TThematicMaps::SetDisConnectMaps(TElement* other) {
  auto* v = other ? other->As<TThematicMaps>() : nullptr;
  if (!v || v->GetCount() == 0) return;
  for (TElement* mc : std::vector<TElement*>(v->Children())) {
    auto* m = mc ? mc->As<TThematicMap>() : nullptr;
    TThematicMap* tm = m ? FindMap(m->GetName()) : nullptr;
    if (!tm) continue;
    for (TElement* lc : std::vector<TElement*>(m->Children())) {
      auto* l = lc ? lc->As<TThematicLayer>() : nullptr;
      if (!l) continue;
      // A layer can have several owners, its own map among them, so the search upwards asks for
      // the connection that belongs to this set's map. Only the layer is taken out; the connection
      // stays, and a later SetConnectMaps can find it by name.
      TElement* con = l->FindUpByClassOwnedBy(TThematicConnection::StaticClass(), tm);
      if (auto* c = con ? con->AsEntity() : nullptr) c->SetElementToRemove(l);
    }
  }
  // The set is no longer connected: the holder lets it go.
  if (TElement* h = FindElementByName(kHolderName); h && h->Is<TThematicConnection>())
    h->AsEntity()->SetElementToRemove(v);
}

// ---------------------------------------------------------------------------
// TThematicMap

namespace {

// The project layer named like the thematic layer's LayerName. The program's
// data hold one wrapper per kind of a block, all of one name: a thematic
// layer that gives its LayerType takes the wrapper of that kind.
TElement* FindLayer(TEntity* layers, TThematicLayer* tl) {
  // The first layer of the name is the fallback. With LayerType "LIN" and wrappers of types "TXT"
  // and "LIN", the second is returned; if no wrapper has the type, or no type is given, the first
  // is.
  TElement* first = nullptr;
  const std::string type = Trimmed(tl->LayerType);
  for (TElement* c : layers->Children()) {
    if (!c || !NameEquals(c, tl->LayerName)) continue;
    if (!first) first = c;
    if (type.empty()) break;
    if (auto* w = c->As<TInterpretLayer>(); w && SameTextAscii(Trimmed(w->LayerType), type)) return c;
  }
  return first;
}

}  // namespace

SULKA_DEFINE_CLASS(TThematicMap, kUnit) {
  using C = TThematicMap;
  b.String<nullptr, &C::SetNewLayer>("NewLayer").Never();
  b.Boolean<&C::UserMap, &C::UserMap>("UserMap");
  b.Object<TThematicLayer, &C::GetLastLayer>("LastLayer").Never();
}

// The layer's own name and LayerName start out equal, so the next reset looks for a project layer
// of that name. LayerName can be changed later without renaming the layer.
void TThematicMap::SetNewLayer(const std::string& name) {
  auto* layer = new TThematicLayer();
  layer->SetName(name);
  layer->LayerName = name;
  SetNextElement(layer);
}

TThematicLayer* TThematicMap::GetLastLayer() const {
  return GetCount() > 0 ? GetElement(GetLastIndex())->As<TThematicLayer>() : nullptr;
}

// The value is ignored, so false resets as well. When the path names nothing, the layers are still
// cleared and the map shows no project layers until a later reset succeeds.
void TThematicMap::SetReset(bool) {
  TEntity* layers = ResolveLayersPath(LayersPath);
  SetLayersEntity(layers);
  if (!layers) ReportNotFound(this, "ThematicMap " + GetName(), LayersPath);
  for (TElement* c : std::vector<TElement*>(Children())) {
    auto* tl = c ? c->As<TThematicLayer>() : nullptr;
    if (!tl) continue;
    // Dropping the old children first keeps repeated resets from piling up layers, or from keeping
    // one that LayerName no longer names.
    tl->Clear();
    TElement* found = layers ? FindLayer(layers, tl) : nullptr;
    // The program's data wrap each layer read in an interpret layer of its
    // own: the thematic layer takes what the wrapper holds, so that its own
    // interpret draws it.
    if (found && found->Is<TInterpretLayer>() && !found->Is<TThematicLayer>()) {
      for (TElement* inner : found->AsEntity()->Children())
        if (inner && !inner->IsOwnedBy(tl)) tl->AddElement(inner);
    } else if (found) {
      tl->AddElement(found);
    }
    // The layer's box must be ready before the map's box is worked out from its children below.
    tl->RecalculateBounds();
  }
  RecalculateBounds();
}

void TThematicMap::Clear() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    TElement* c = GetElement(i);
    if (auto* con = c->As<TThematicConnection>()) {
      // A connection of layers is emptied but keeps its place among the map's layers; one of type
      // 0 is removed altogether. Removal shifts later indices, hence the loop from the end.
      if (con->ConnectionType > 0) con->Clear();
      else FreeElementAt(i);
    } else if (auto* l = c->As<TThematicLayer>()) {
      l->Clear();
    }
  }
}

// ---------------------------------------------------------------------------
// TThematicConnection

SULKA_DEFINE_CLASS(TThematicConnection, kUnit) {
  using C = TThematicConnection;
  b.Integer<&C::ConnectionType, &C::ConnectionType>("ConnectionType");
}

void TThematicConnection::SetReset(bool) {
  // A connection of type 1 holds another set's layers, which have no set to reset.
  if (ConnectionType == 1 || GetCount() == 0) return;
  for (TElement* c : std::vector<TElement*>(Children()))
    if (auto* s = c ? c->As<TThematicMaps>() : nullptr) s->SetReset(true);
}

void TThematicConnection::Clear() { RemoveAllChildren(this); }

// ---------------------------------------------------------------------------
// TThematicLayer

SULKA_DEFINE_CLASS(TThematicLayer, kUnit) {
  using C = TThematicLayer;
  b.String<&C::LayerName, &C::LayerName>("LayerName");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::ItemsString, &C::ItemsString>("ItemsString");
  b.Boolean<&C::GetSimpleLines, &C::SetSimpleLines>("SimpleLines");
  b.Boolean<&C::GetLinePoints, &C::SetLinePoints>("LinePoints");
  b.String<&C::GetPropertyName, &C::SetPropertyName>("PropertyName");
  b.Float<&C::GetTextSize, &C::SetTextSize>("TextSize");
  b.Boolean<&C::GetFillBackGround, &C::SetFillBackGround>("FillBackGround");
  b.Boolean<&C::NoColor, &C::NoColor>("NoColor");
  b.String<&C::SetupScript, &C::SetupScript>("SetupScript");
  // Writing goes through SetLayerColor instead of the plain SetColor, so that an interpret already
  // in place gets the new colour too.
  b.Integer<&C::GetColor, &C::SetLayerColor>("Color");
}

void TThematicLayer::SetLayerColor(int32_t code) {
  SetColor(code);
  PushWindowColor();
}

void TThematicLayer::PushWindowColor() {
  // Without an interpret, or with one of another class, nothing is passed on; the code stays in
  // the layer and SetInterpret calls this again for the next interpret.
  if (auto* mav = GetInterpret() ? GetInterpret()->As<TInterpretMavObject>() : nullptr)
    mav->Color = ColorCodeToColor(static_cast<TColorCode>(GetColor()));
}

bool TThematicLayer::IsLineLayer() const { return SameTextAscii(Trimmed(LayerType), "LIN"); }

void TThematicLayer::Push(const char* name, const std::string& text) {
  TInterpret* i = GetInterpret();
  // Interprets differ in the properties they publish, so a setting the present one does not have
  // is skipped.
  if (!i || !i->HasProperty(name)) return;
  try {
    i->SetPropertyText(name, text);
  } catch (const std::exception&) {
    // An interpret that refuses the value keeps its own.
  }
}

// Sends the whole group each time, so the label setters may be called in any order. On a layer
// that is not a text layer they only store their values, which go out once SetAsText(true) is
// called.
void TThematicLayer::PushLabelSettings() {
  if (!GetAsText()) return;
  Push("ProcessClassName", GetLayerClassName());
  Push("PropText", propertyName_);
  Push("PropX", "X");
  Push("PropY", "Y");
  Push("ValHeight", FloatToStr(textSize_));
  Push("ValFont", "Arial");
  Push("AbsSize", "TRUE");
  Push("UseColor", "TRUE");
}

void TThematicLayer::SetInterpret(TInterpret* interpret) {
  // The base call comes first because the pushes below go to whatever GetInterpret answers; before
  // it, they would reach the previous interpret.
  TInterpretLayer::SetInterpret(interpret);
  PushWindowColor();
  if (GetAsText()) {
    PushLabelSettings();
    return;
  }
  if (IsLineLayer()) {
    Push("LinePoints", linePoints_ ? "TRUE" : "FALSE");
    Push("SimpleLines", simpleLines_ ? "TRUE" : "FALSE");
  }
  Push("FillBackGround", fillBackGround_ ? "TRUE" : "FALSE");
}

void TThematicLayer::SetAsText(bool v) {
  // The base must set the flag first, since PushLabelSettings does nothing while GetAsText is
  // false. The interpret name is likewise set before the settings are pushed.
  TInterpretLayer::SetAsText(v);
  if (!v) return;
  SetInterpretName("TGeneralTextInterpret");
  PushLabelSettings();
}

void TThematicLayer::SetSimpleLines(bool v) {
  // The value is stored for a layer of any type but pushed only to line layers; SetInterpret hands
  // the stored value to a later interpret.
  simpleLines_ = v;
  if (IsLineLayer()) Push("SimpleLines", v ? "TRUE" : "FALSE");
}

void TThematicLayer::SetLinePoints(bool v) {
  linePoints_ = v;
  if (IsLineLayer()) Push("LinePoints", v ? "TRUE" : "FALSE");
}

void TThematicLayer::SetPropertyName(const std::string& v) {
  propertyName_ = v;
  PushLabelSettings();
}

void TThematicLayer::SetTextSize(double v) {
  textSize_ = v;
  PushLabelSettings();
}

void TThematicLayer::SetFillBackGround(bool v) {
  fillBackGround_ = v;
  Push("FillBackGround", v ? "TRUE" : "FALSE");
}

void TThematicLayer::Clear() { RemoveAllChildren(this); }

void RegisterThematicMapModule() {
  // The flag makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TThematicLayer::StaticClass(), &TThematicMap::StaticClass(),
                                &TThematicConnection::StaticClass(), &TThematicMaps::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
