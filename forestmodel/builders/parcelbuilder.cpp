/*
 * Builds a parcel model from the line and area layers of a cadastral map. TransferToModel creates
 * one ParcelModelRun: Lines goes first and can end the step, then Areas sorts the area features by
 * group number into cadastral areas, parcel groups and parcels. For a feature the area is looked
 * up first, then the group, then the parcel and its new part, because each call relies on the one
 * before it. Both loops let window messages run, so what they work on is held in element
 * references and tested again afterwards. The tool's Error stays 1 unless the whole run gets
 * through.
 */
#include "forestmodel/builders/parcelbuilder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "exchange/registers.h"
#include "forestmodel/builders/forestbuilder.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_CreateParcelModel";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number with an optional minus: nothing else may be in
// the text, and it must fit.
bool DecimalValue(std::string_view s, int32_t& value) {
  // The result goes to value only on success; on failure the caller's variable keeps what it held.
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) i = 1;
  // An empty text and a lone "-" have no digits and are refused here.
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    // The limit is one above INT32_MAX so that "-2147483648" can still be read; the same digits
    // without the minus are refused after the loop. Stopping here also keeps v from overflowing on
    // a very long run of digits.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

ParcelNumberText ParseParcelNumberText(std::string_view text) {
  ParcelNumberText out;
  const size_t slash = text.find('/');
  // Without a slash, find gives npos and substr takes the whole text as the head.
  std::string head = TrimSpaces(text.substr(0, slash));
  if (slash != std::string_view::npos) {
    const std::string tail = TrimSpaces(text.substr(slash + 1));
    size_t digits = 0;
    while (digits < tail.size() && IsDigit(tail[digits])) ++digits;
    if (digits > 0) {
      // The piece holds digits only, so this fails just when the number does not fit:
      // "5/99999999999" keeps 5, gives sub-number 0 and is marked unreadable.
      if (!DecimalValue(std::string_view(tail).substr(0, digits), out.parpod)) {
        out.parpod = 0;
        out.readable = false;
      }
    } else if (!tail.empty()) {
      // A tail such as "a" in "5/a" is reported, while "5/" simply has no sub-number and stays
      // readable.
      out.readable = false;
    }
  }
  // An empty head leaves the number 0 without marking the text unreadable; whether a wholly blank
  // number deserves a note is left to the caller.
  if (head.empty()) return out;
  // "*12" and the like: the mark of a building parcel stands for the sign.
  if (!IsDigit(head[0])) head[0] = '-';
  // The sign now stands in place of the first character, so "*12" is read as "-12", but "st. 12"
  // has become "-t. 12" and fails.
  if (!DecimalValue(head, out.parcis)) {
    out.parcis = 0;
    out.readable = false;
  }
  return out;
}

// The marks add up as the code rises: 1 is only negative, 3 and 5 only pk, 4 is negative and pk,
// and 6 has all three marks. Codes 0 and 2 mark nothing.
ParcelKindMarks ParcelKindFromCode(int32_t code) {
  ParcelKindMarks m;
  m.negative = code == 1 || code == 4 || code == 6;
  m.pk = code > 2;
  m.gp = code > 5;
  return m;
}

// Only the feature's text is trimmed and upper-cased; the two mark texts are compared as they
// stand. The negative mark is not set on this path, so a building parcel's sign has to come from
// its number text.
ParcelKindMarks ParcelKindFromText(std::string_view text, std::string_view pkText, std::string_view gpText) {
  ParcelKindMarks m;
  const std::string kind = UpperCase(TrimSpaces(text));
  if (!pkText.empty() && kind == pkText) m.pk = true;
  // Tested last, so if both mark texts are the same the geometric plan wins and both marks are
  // set.
  if (!gpText.empty() && kind == gpText) m.pk = m.gp = true;
  return m;
}

// ---------------------------------------------------------------------------
// TCreateParcelModel

namespace {

// What the run's log says, one line each.
constexpr const char* kOtherGroup =
    "plochy jiného druhu, než je nastaven pro katastrální území, skupiny parcel a parcely, ponechány stranou";
constexpr const char* kAgain = "plochy, které prvky modelu už mají z dřívějšího běhu, se znovu nepřidávají";
constexpr const char* kNoLines = "vrstva linií chybí nebo je prázdná, plochy nepřevzal žádný prvek modelu";
constexpr const char* kNoAreas = "vrstva ploch chybí nebo je prázdná";

// A feature as the log's examples name it: its number in the source and
// its kind, else its place in the layer.
std::string FeatureLabel(const TGeometryElement* f, int index) {
  // The index counts from 0 and the label from 1: a feature without a source number at index 4 is
  // shown as place 5.
  std::string text = f->GetSpaceID() >= 0 ? "č. " + IntToStr(f->GetSpaceID()) : "pořadí " + IntToStr(index + 1);
  if (f->GetGroup() >= 0) text += " (druh " + IntToStr(f->GetGroup()) + ")";
  return text;
}

std::string Quoted(std::string_view text) {
  std::string q;
  q.reserve(text.size() + 2);
  q += '"';
  q.append(text);
  q += '"';
  return q;
}

// Whether a part of the parcel has the geometry already.
bool ParcelHolds(const Tgis_Parcela* parcel, const TGeometry* geometry) {
  // Every part is asked, not only the latest, because one parcel can collect parts from several
  // features.
  for (TElement* e : parcel->Children())
    if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr; part && HoldsGeometryPart(part, geometry)) return true;
  return false;
}

}  // namespace

// One run of the transfer step: the tool's settings, the model, and where
// the loop stands.
class ParcelModelRun {
 public:
  ParcelModelRun(TCreateParcelModel& tool, Tgis_ParcelModel* model) : t_(tool), model_(model) {}

  // False when there is no line layer: the step ends there.
  bool Lines();
  // False when window messages took away what the loop works on.
  bool Areas(TGeometryElementCollection* areas);

 private:
  enum class Level { Katastr, Skupina, Parcela };

  int32_t Integer(TGeometryElement* f, const std::string& name, const char* what);
  int32_t KatastrNumber(TGeometryElement* f);
  void NoNumber(TGeometryElement* f);
  Tgis_SkupinaParcel* Group(TGeometryElement* f);
  // The new part of the feature's parcel; nil when the parcel has the
  // feature's geometry in a part already.
  Tgis_ParcelaCast* Part(TGeometryElement* f, Tgis_SkupinaParcel* group, TGeometry* geometry);
  void SetOwner(TGeometryElement* f, Tgis_ParcelaCast* part);
  void Transfer(TGeometryElement* f, TGeometryElement* unit, TStringListElement* items);
  // False when window messages took the line or the list away meanwhile.
  bool TransferLine(TGeometryElement* source, TGeometryElement* target, TStringListElement* items);

  // Held by reference: the run reads its settings from the tool and also writes back to it, as
  // when KatastrNumber swaps the attribute names.
  TCreateParcelModel& t_;
  Tgis_ParcelModel* model_;
  // Areas uses this as its loop counter, and the helpers read it to name the current feature in
  // the log.
  int index_ = 0;
  // Limits the name check to one feature a run. The swapped names stay in the tool, so a later run
  // starts from them and checks its own first feature.
  bool katastrNameChecked_ = false;
};

// Reads an attribute as a number and always gives one. A missing or blank attribute is 0 without a
// note; text that is there but is no number is also 0, and goes to the log with the feature's
// label.
int32_t ParcelModelRun::Integer(TGeometryElement* f, const std::string& name, const char* what) {
  const std::string text = TrimSpaces(f->GetPropertyText(name));
  int32_t v = 0;
  if (text.empty() || TryStrToIntVal(text, v)) return v;
  t_.Log().Add(std::string(what) + " (" + name + ") není číslo, čte se jako 0",
               Quoted(text) + " u " + FeatureLabel(f, index_));
  return 0;
}

// A fixed KatastrID of 1 or more wins and no attribute is read. Otherwise the first feature of the
// run may swap the two attribute names: if KatastrPropertyName is blank there and
// KatastrPropertyName1 holds 5001, the names change places and 5001 is returned. If neither holds
// a number the names stay swapped and the area is 0.
int32_t ParcelModelRun::KatastrNumber(TGeometryElement* f) {
  if (t_.KatastrID >= 1) return t_.KatastrID;
  int32_t n = Integer(f, t_.KatastrPropertyName, "číslo katastru");
  if (!katastrNameChecked_) {
    katastrNameChecked_ = true;
    // Data sets fill one attribute or the other; the first feature tells
    // which, for the rest of the tool's life.
    if (n < 1) {
      std::swap(t_.KatastrPropertyName, t_.KatastrPropertyName1);
      n = Integer(f, t_.KatastrPropertyName, "číslo katastru");
    }
  }
  // A negative number is taken as no number, so such features gather in area 0.
  return n < 0 ? 0 : n;
}

// A misspelt attribute name would put every part into parcel 0 unseen.
void ParcelModelRun::NoNumber(TGeometryElement* f) {
  t_.Log().Add("číslo parcely (" + t_.ParcisPropertyName + ") chybí, čte se jako 0", FeatureLabel(f, index_));
}

// Finds the group by its text or by its number, depending on SKPByComment. Neither call names a
// cadastral area, so Areas must have called FindOrCreateKatastr for the same feature first.
Tgis_SkupinaParcel* ParcelModelRun::Group(TGeometryElement* f) {
  if (t_.SKPByComment)
    return model_->FindOrCreateSkupinaParcelByComment(f->GetPropertyText(t_.SkupinaParcelPropertyName));
  return model_->FindOrCreateSkupinaParcel(Integer(f, t_.SkupinaParcelPropertyName, "číslo skupiny parcel"));
}

// Works out the numbers and kind first, then finds the parcel, and makes a part only once it is
// known that the parcel lacks this geometry. With that order a repeated run leaves no empty parts
// behind.
Tgis_ParcelaCast* ParcelModelRun::Part(TGeometryElement* f, Tgis_SkupinaParcel* group, TGeometry* geometry) {
  int32_t parcis = 0, parpod = 0;
  // Number and sub-number come either from one text such as "245/12" or from two attributes. In
  // both cases a blank number is logged once and reads as 0.
  if (t_.ParcisPodInOne) {
    const std::string text = f->GetPropertyText(t_.ParcisPropertyName);
    const ParcelNumberText n = ParseParcelNumberText(text);
    parcis = n.parcis;
    parpod = n.parpod;
    if (!n.readable)
      t_.Log().Add("číslo parcely (" + t_.ParcisPropertyName + ") nelze přečíst, čte se jako " + IntToStr(parcis) +
                       "/" + IntToStr(parpod),
                   Quoted(text) + " u " + FeatureLabel(f, index_));
    else if (TrimSpaces(text).empty())
      NoNumber(f);
  } else {
    if (TrimSpaces(f->GetPropertyText(t_.ParcisPropertyName)).empty()) NoNumber(f);
    parcis = Integer(f, t_.ParcisPropertyName, "číslo parcely");
    parpod = Integer(f, t_.ParpodPropertyName, "podlomení parcely");
  }
  // -1 tells the model that no attribute for the original area is set up; an attribute that is set
  // up but blank gives 0 instead.
  const int32_t kuPuv = t_.KATUZE_KOD_PUVPropertyName.empty()
                            ? -1
                            : Integer(f, t_.KATUZE_KOD_PUVPropertyName, "kód původního katastru");
  ParcelKindMarks kind;
  if (!t_.PARSKUKNPropertyName.empty()) {
    kind = t_.GetPARSKUKNasText()
               ? ParcelKindFromText(f->GetPropertyText(t_.PARSKUKNPropertyName), t_.PKText, t_.GPText)
               : ParcelKindFromCode(Integer(f, t_.PARSKUKNPropertyName, "druh číslování parcely"));
    // Taking the absolute value first keeps a number that is already negative as it is: 12 and -12
    // both become -12.
    if (kind.negative) parcis = -std::abs(parcis);
  }
  // The sign and the original area are part of the search key, so the kind has to be worked out
  // before this call.
  Tgis_Parcela* parcel = model_->FindOrCreateParcela(parcis, parpod, kuPuv);
  if (!parcel) return nullptr;
  // A second run over the same layer: the parcel has this part already.
  if (geometry && ParcelHolds(parcel, geometry)) {
    t_.Log().Add(kAgain, FeatureLabel(f, index_), true);
    return nullptr;
  }
  // Written for a found parcel as well as a new one, so the feature read last decides the mark.
  parcel->PK = kind.pk;
  // NewParCast is given no parcel; it has to follow FindOrCreateParcela, from which the model
  // knows where the part belongs.
  Tgis_ParcelaCast* part = model_->NewParCast();
  if (!part) return nullptr;
  part->SetSkupinaParcel(group);
  if (kind.pk) {
    // The land-register number without the building parcel's sign: a part
    // counts as of the land register only while its number is above zero.
    part->PKCIS = std::abs(parcis);
    part->PKPOD = parpod;
  }
  part->GP = kind.gp;
  part->ParZar = true;
  SetOwner(f, part);
  return part;
}

// Links the part to its owner, creating the owner when the number is new. Without an attribute
// name or an owner list nothing happens; TransferToModel has already dropped a list of the wrong
// type.
void ParcelModelRun::SetOwner(TGeometryElement* f, Tgis_ParcelaCast* part) {
  if (t_.VlastnikPropertyName.empty()) return;
  TElement* list = t_.GetMajitele();
  auto* owners = list ? list->As<Tgis_Majitele>() : nullptr;
  // Padding of a fixed-width table field is no part of the owner's number.
  const std::string number = TrimSpaces(f->GetPropertyText(t_.VlastnikPropertyName));
  // A blank number and "0" both mean that the feature names no owner.
  if (!owners || number.empty() || number == "0") return;
  part->SetMajitel(owners->FindOrCreateMajitel(number));
}

// Copies attributes to the unit as the item list says: the item's name is the source attribute and
// its value the target property. An item "VYM=Vymera" reads VYM and writes Vymera, while
// "DYNAMIC=LV" uses LV for both. Items lacking either side are skipped.
void ParcelModelRun::Transfer(TGeometryElement* f, TGeometryElement* unit, TStringListElement* items) {
  for (int i = 0; i < items->GetCount(); ++i) {
    const std::string name = TCreateParcelModel::ItemName(items, i);
    const std::string value = items->GetValue(i);
    if (name.empty() || value.empty()) continue;
    const std::string example = FeatureLabel(f, index_);
    if (SameTextAscii(name, "DYNAMIC")) {
      // The unit gets its attribute bag first; a published property of the
      // name still takes the value before the bag does.
      if (auto* bagged = unit->As<TPropertyGeometryElement>(); bagged && bagged->HasNoProperties())
        bagged->SetProperties(new TDynamicProperties());
      t_.WriteTransferred(unit, value, f->GetPropertyText(value), example);
    } else {
      t_.WriteTransferred(unit, value, f->GetPropertyText(name), example);
    }
  }
}

// The line counterpart of Transfer. Besides "DYNAMIC" it knows names led by "@": "@DRUH=Kind"
// reads DRUH and writes Kind straight to the bag. Bag items are passed over when the target has no
// bag.
bool ParcelModelRun::TransferLine(TGeometryElement* source, TGeometryElement* target, TStringListElement* items) {
  const bool hasBag = target->Is<TPropertyGeometryElement>();
  // Window messages run after every item and may free the line or the list.
  ElementRef<TGeometryElement> sourceRef(source);
  ElementRef<TStringListElement> itemsRef(items);
  for (int i = 0; i < items->GetCount(); ++i) {
    const std::string name = TCreateParcelModel::ItemName(items, i);
    const std::string value = items->GetValue(i);
    if (!name.empty() && !value.empty()) {
      if (SameTextAscii(name, "DYNAMIC")) {
        if (hasBag) t_.WriteToBag(target, value, source->GetPropertyText(value));
      } else if (name[0] == '@') {
        if (hasBag && name.size() > 1)
          t_.WriteToBag(target, value, source->GetPropertyText(std::string_view(name).substr(1)));
      } else {
        t_.WriteTransferred(target, value, source->GetPropertyText(name));
      }
    }
    // Runs after skipped items too, so the references have to be tested before the next pass
    // touches the list or the source line.
    MessagePump().ProcessMessages();
    if (!sourceRef || !itemsRef) return false;
  }
  return true;
}

// Moves the layer's lines to the target container, converted to block lines and with attributes
// transferred if so set. Only a missing line layer gives false; anything that goes missing during
// the loop ends the lines early but still lets the areas go ahead.
bool ParcelModelRun::Lines() {
  ElementRef<TGeometryElementCollection> linesRef(t_.LayerCollection("LIN", TPolyLineCollection::StaticClass()));
  if (!linesRef) return false;
  ElementRef<TEntity> targetRef(t_.GetLinesLayer());
  // Without a target container the lines stay where they are, and the step goes on to the areas.
  if (!targetRef) return true;
  TStringListElement* items = t_.GetNoLineTransferModel() ? nullptr : t_.GetLineTransferModel();
  // With nothing to convert and nothing to transfer, the lines are handed over in one go. No
  // window messages run in this loop, so the plain target pointer holds throughout.
  if (!t_.ChangeLinesToMavel && !items) {
    TEntity* target = targetRef.get();
    for (TElement* line : linesRef->Children())
      if (line && !line->IsOwnedBy(target)) target->SetNextElement(line);
    // The bounds are worked out once, after the last line, rather than for each line added.
    if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
    return true;
  }
  ElementRef<TStringListElement> itemsRef(items);
  const int count = linesRef->GetCount();
  t_.LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % TCreateParcelModel::kProgressStep == 0) t_.Step(i);
    // Window messages ran: what the loop works on may be gone.
    TGeometryElementCollection* lines = linesRef.get();
    TEntity* target = targetRef.get();
    if (!lines || !target || (items && !itemsRef)) return true;
    // The count was taken before the loop, and handlers may have shortened the layer since.
    if (i >= lines->GetCount()) break;
    TElement* e = lines->Children()[static_cast<size_t>(i)];
    auto* source = e ? e->As<TGeometryElement>() : nullptr;
    if (!source) continue;
    TGeometryElement* made = source;
    if (t_.ChangeLinesToMavel) {
      // An earlier conversion is recognised through the geometry: among its owners there is then a
      // block line that sits in the target container.
      TGeometry* g = source->GetGeometry();
      // A line converted in an earlier run keeps its one block line.
      bool converted = false;
      for (int o = 0; g && o < g->GetOwnersCount() && !converted; ++o) {
        TElement* owner = g->GetOwner(o);
        converted = owner && owner != source && owner->Is<TMavelLineElement>() && owner->IsOwnedBy(target);
      }
      if (converted) continue;
      auto* line = new TMavelLineElement();
      // The source's geometry goes to the block line too. The test above relies on the new line
      // then being one of that geometry's owners.
      line->SetGeometry(g);
      made = line;
    }
    // The new line has no owner yet, so this reference is the only way to tell whether it outlived
    // the messages in TransferLine.
    ElementRef<TGeometryElement> madeRef(made);
    const bool whole = !items || TransferLine(source, made, items);
    target = targetRef.get();
    if (!whole || !target) {
      // The line went meanwhile: its block line goes too, unless taken.
      if (made != source && madeRef && made->HasNoOwner()) made->Free();
      if (!target) return true;
      continue;
    }
    // An unconverted line may already be in the target from an earlier run and is not added twice.
    if (!made->IsOwnedBy(target)) TCreateParcelModel::AddToTarget(target, made);
  }
  return true;
}

// Walks the area layer and gives each feature's geometry to the matching unit of the model. False
// means that the layer, the model or the item list was freed on the way, and the caller must then
// not touch the model.
bool ParcelModelRun::Areas(TGeometryElementCollection* areas) {
  ElementRef<TGeometryElementCollection> areasRef(areas);
  ElementRef<Tgis_ParcelModel> modelRef(model_);
  TStringListElement* items = t_.GetNoTransferModel() ? nullptr : t_.GetTransferModel();
  ElementRef<TStringListElement> itemsRef(items);
  const int count = areas->GetCount();
  t_.LoopMaximum(count);
  for (index_ = 0; index_ < count; ++index_) {
    if (index_ % TCreateParcelModel::kProgressStep == 0) {
      // The step is taken every kProgressStep features, and the references are tested right after
      // it, before the plain pointers are used again.
      t_.Step(index_);
      // Window messages ran: what the loop works on may be gone.
      if (!areasRef || !modelRef || (items && !itemsRef)) return false;
    }
    areas = areasRef.get();
    if (index_ >= areas->GetCount()) break;
    TElement* e = areas->Children()[static_cast<size_t>(index_)];
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    if (!f) continue;
    const int32_t kind = f->GetGroup();
    Level level;
    // The order decides when settings coincide: with all three groups left at 0, a feature of
    // group 0 is a cadastral area. A parcel comes before a parcel group.
    if (kind == t_.KatastrGroup) level = Level::Katastr;
    else if (kind == t_.ParcelaGroup) level = Level::Parcela;
    else if (kind == t_.SkupinaParcelGroup) level = Level::Skupina;
    else {
      // A cadastral map holds more kinds of area than the model takes:
      // the protocol notes them, the user is not asked to look.
      t_.Log().Add(kOtherGroup, FeatureLabel(f, index_), true);
      continue;
    }
    TGeometry* geometry = f->GetGeometry();
    // Called for parcels and groups as well, since this sets the cadastral area that the following
    // group and parcel calls work in.
    TGeometryElement* unit = model_->FindOrCreateKatastr(KatastrNumber(f));
    if (level != Level::Katastr) {
      Tgis_SkupinaParcel* group = Group(f);
      if (level == Level::Skupina) unit = group;
      else unit = Part(f, group, geometry);
      // No unit means that the parcel already had this geometry, which Part has logged, or that
      // the model gave no parcel or part.
      if (!unit) continue;
    }
    // Parcels are left out because Part has already compared the geometry with all parts of the
    // parcel; here the area or group itself is asked.
    if (level != Level::Parcela && geometry && HoldsGeometryPart(unit, geometry)) {
      t_.Log().Add(kAgain, FeatureLabel(f, index_), true);
      continue;
    }
    unit->SetNextGeometry(geometry);
    // Without an item list the feature is finished here; the area sums and the areas layer below
    // belong to the attribute transfer.
    if (!items) continue;
    Transfer(f, unit, items);
    // Must follow Transfer, which may have just written the part's area. The parcel gathers the
    // sum of its parts: starting from 0, parts of 500 and 300 take it to 500 and then 800.
    if (auto* part = unit->As<Tgis_ParcelaCast>())
      if (Tgis_Parcela* parcel = part->GetParcela(); parcel && parcel->GetVymera() != part->GetVymera())
        parcel->SetVymera(parcel->GetVymera() + part->GetVymera());
    if (TEntity* layer = t_.GetAreasLayer(); layer && !unit->IsOwnedBy(layer))
      TCreateParcelModel::AddToTarget(layer, unit);
  }
  return true;
}

Tgis_ParcelModel* TCreateParcelModel::GetParcelModel() const { return model_.get(); }
void TCreateParcelModel::SetParcelModel(Tgis_ParcelModel* model) { SetOutput(model); }

// Keeps model_ in step with the output whichever setter is used. An output of another type leaves
// model_ empty, and the next run then reports that no model is set.
void TCreateParcelModel::SetOutput(TElement* e) {
  TCreateModelFromLayer::SetOutput(e);
  model_ = e ? e->As<Tgis_ParcelModel>() : nullptr;
}

TElement* TCreateParcelModel::GetMajitele() const { return majitele_.get(); }
void TCreateParcelModel::SetMajitele(TElement* owners) { majitele_ = owners; }

void TCreateParcelModel::SetPARSKUKNasText(bool v) {
  parskuknAsText_ = v;
  // Switching off leaves the mark texts alone, and texts set beforehand are not overwritten when
  // switching on.
  if (!v) return;
  if (PKText.empty()) PKText = "PK";
  if (GPText.empty()) GPText = "GP";
}

void TCreateParcelModel::TransferToModel() {
  // Declared first, so it is destroyed last, after the run has added its final log line.
  LogFlush flush{this};
  // Failure is assumed from the start and cleared only by the last statement, so every early
  // return leaves Error at 1.
  Error = 1;
  if (StavebniParcelaValue == 0) StavebniParcelaValue = 1;
  if (TElement* owners = GetMajitele(); owners && !owners->Is<Tgis_Majitele>()) {
    Log().Add("Majitele není seznam vlastníků, vlastníci se nepřiřazují", owners->ClassName());
    SetMajitele(nullptr);
  }
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) {
    Report(Comment + ": Není nastaven model parcel", MsgKind::Warning);
    return;
  }
  ParcelModelRun run(*this, model);
  // FindLinesInAreas leaves the line step out altogether, and a missing line layer then does not
  // matter.
  if (!FindLinesInAreas && !run.Lines()) {
    if (TGeometryElementCollection* areas = LayerCollection("ARE", TAreaCollection::StaticClass()))
      Log().Add(kNoLines, "ploch " + IntToStr(areas->GetCount()));
    return;
  }
  SetProgress(0);
  MessagePump().ProcessMessages();
  // Asked after the messages above, whose handlers may have changed the input.
  if (!HasFeatures()) return;
  TGeometryElementCollection* areas = LayerCollection("ARE", TAreaCollection::StaticClass());
  if (!areas) {
    Log().Add(kNoAreas, "ARE");
    return;
  }
  ElementRef<Tgis_ParcelModel> modelRef(model);
  // The model may have been freed even though the loop ended normally, so it is tested again
  // before SetUpdateAll.
  if (!run.Areas(areas) || !modelRef) return;
  model->SetUpdateAll(true);
  Error = 0;
}

// ---------------------------------------------------------------------------
// Class record

SULKA_DEFINE_CLASS(TCreateParcelModel, kUnit) {
  using C = TCreateParcelModel;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TElement, &C::GetMajitele, &C::SetMajitele>("Majitele").Never();
  b.Integer<&C::KatastrGroup, &C::KatastrGroup>("KatastrGroup");
  b.Integer<&C::SkupinaParcelGroup, &C::SkupinaParcelGroup>("SkupinaParcelGroup");
  b.Integer<&C::ParcelaGroup, &C::ParcelaGroup>("ParcelaGroup");
  b.Integer<&C::KatastrID, &C::KatastrID>("KatastrID");
  b.String<&C::KatastrPropertyName, &C::KatastrPropertyName>("KatastrPropertyName");
  b.String<&C::KatastrPropertyName1, &C::KatastrPropertyName1>("KatastrPropertyName1");
  b.String<&C::SkupinaParcelPropertyName, &C::SkupinaParcelPropertyName>("SkupinaParcelPropertyName");
  b.Boolean<&C::SKPByComment, &C::SKPByComment>("SKPByComment");
  b.String<&C::ParcisPropertyName, &C::ParcisPropertyName>("ParcisPropertyName");
  b.String<&C::ParpodPropertyName, &C::ParpodPropertyName>("ParpodPropertyName");
  b.Boolean<&C::ParcisPodInOne, &C::ParcisPodInOne>("ParcisPodInOne");
  b.String<&C::KATUZE_KOD_PUVPropertyName, &C::KATUZE_KOD_PUVPropertyName>("KATUZE_KOD_PUVPropertyName");
  b.String<&C::PARSKUKNPropertyName, &C::PARSKUKNPropertyName>("PARSKUKNPropertyName");
  // Goes through the setter rather than a field, so that setting the property by name also fills
  // in empty mark texts.
  b.Boolean<&C::GetPARSKUKNasText, &C::SetPARSKUKNasText>("PARSKUKNasText");
  b.String<&C::PKText, &C::PKText>("PKText");
  b.String<&C::GPText, &C::GPText>("GPText");
  b.String<&C::VlastnikPropertyName, &C::VlastnikPropertyName>("VlastnikPropertyName");
  b.Boolean<&C::ChangeLinesToMavel, &C::ChangeLinesToMavel>("ChangeLinesToMavel");
  b.Boolean<&C::FindLinesInAreas, &C::FindLinesInAreas>("FindLinesInAreas");
  b.Integer<&C::StavebniParcelaValue, &C::StavebniParcelaValue>("StavebniParcelaValue");
  b.String<&C::KatastrNazevPropertyName, &C::KatastrNazevPropertyName>("KatastrNazevPropertyName");
  b.Integer<&C::LineGroup, &C::LineGroup>("LineGroup");
  b.Integer<&C::LineColor, &C::LineColor>("LineColor");
  b.Integer<&C::LineSymbol, &C::LineSymbol>("LineSymbol");
}

void RegisterParcelBuilderModule() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a repeated call does nothing.
  done = true;
  RegisterElementClass(TCreateParcelModel::StaticClass());
}

}  // namespace sulka
