/*
 * Exercises loading of element files by saving trees and reading them back, and by feeding in byte
 * strings that are assembled by hand, cut, altered or drawn at random. Results are compared as
 * text from Dump, as saved bytes, or as counts of live TProbe objects taken before and after. The
 * hand-made files are strings of records in which a container lists its children by element
 * number, and the last top-level record becomes the output. Where a load can leave elements
 * without an owner, TKeepingLoad gathers handles and FreeEveryLoaded releases them before the live
 * count is checked. Files of the older format start with "TPF0" and go through the same fixture
 * calls.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <random>
#include <unordered_set>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/objectloader.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "objectfile_fixture.h"

namespace sulka::testing {

using namespace std::string_literals;

namespace {

// Keeps every element a load created, so a test can free elements the file
// left without an owner.
class TKeepingLoad : public TLoad {
  SULKA_CLASS(TKeepingLoad, TLoad)
 public:
  TKeepingLoad() = default;
  // Handles rather than pointers, because an element may be freed before the list is used; a
  // handle can then be looked up again and found to be gone.
  std::vector<int32_t> loaded;
  // The handles are taken before the base step runs, so the list does not depend on what that step
  // does with the container. A load that fails before this point leaves the list empty, and the
  // loader itself must then have freed what it read.
  void FinishLoad() override {
    if (container_)
      for (TElement* e : container_->Children()) loaded.push_back(HandleOf(e));
    TLoad::FinishLoad();
  }
};
SULKA_DEFINE_CLASS(TKeepingLoad, "T_Tests") {}

// Frees only the elements that no other listed element has as a child, since a container takes its
// children with it. If r holds a, and b stands alone, held is {a} and the roots are r and b. The
// roots are all found before the first one is freed, because the search reads the children of live
// containers.
void FreeEveryLoaded(const std::vector<int32_t>& handles) {
  std::unordered_set<const TElement*> held;
  // Handles that no longer resolve and elements that are not containers both end up as null here
  // and are skipped.
  for (int32_t h : handles)
    if (const TEntity* e = ElementByHandle(h) ? ElementByHandle(h)->AsEntity() : nullptr)
      for (const TElement* c : e->Children()) held.insert(c);
  std::vector<int32_t> roots;
  for (int32_t h : handles)
    if (TElement* e = ElementByHandle(h); e && !held.contains(e)) roots.push_back(h);
  // Each handle is looked up again because freeing an earlier root may already have taken this one
  // along.
  for (int32_t h : roots)
    if (TElement* e = ElementByHandle(h)) e->Free();
}

// The stored properties of a tree as text, references by the target's name.
std::string Dump(TElement* e) {
  // A null element has its own text, so a missing tree shows up as a difference and not as a
  // crash.
  if (!e) return "nil";
  std::string s = e->ClassName() + "{";
  for (const PropInfo& p : e->ClassType().Props) {
    // Only properties that are stored for this element and can be both read and written are
    // compared, as a file cannot restore the others.
    if (!p.IsStoredFor(*e) || !p.CanRead() || !p.CanWrite()) continue;
    // An object property gives just the target's name, so properties that point back into the tree
    // cannot make Dump recurse without end.
    if (p.Kind == tkClass) {
      TElement* v = p.GetObj(*e);
      s += p.Name + "=" + (v ? v->GetName() : "nil") + ";";
    } else {
      s += p.Name + "=" + GetPropText(e, &p) + ";";
    }
  }
  s += "}";
  if (TEntity* entity = e->AsEntity()) {
    s += "[";
    // A child shared by two containers is printed in full under each of them, so the text alone
    // does not tell one shared element from two equal ones.
    for (TElement* c : entity->Children()) s += Dump(c) + ",";
    s += "]";
  }
  return s;
}

// A container whose constructor makes a child it keeps a field on, and
// whose setter adopts the element it is given, as map-sheet trees and views do.
class TMaker : public TOwnerEntity {
  SULKA_CLASS(TMaker, TOwnerEntity)
 public:
  // The probe is both the made field and child 0. A load that constructs a TMaker therefore starts
  // with one child, and must fill that one from the file instead of adding a second.
  TMaker() {
    auto* p = new TProbe();
    p->SetName("made");
    made = p;
    SetNextElement(p);
  }
  // Makes no probe, so neither the field nor the child list is filled here.
  explicit TMaker(RawInit r) : TOwnerEntity(r) {}
  ElementRef<TProbe> made;
  TProbe* GetAdopted() const { return adopted_.get(); }
  void SetAdopted(TProbe* p) {
    adopted_ = p;
    // Adopts only an element that has no owner and is not yet a child, so setting the same probe
    // twice lists it once. During a load this may add the child before the file's own child list
    // is applied.
    if (p && IndexOf(p) < 0 && p->HasNoOwner()) SetNextElement(p);
  }

 private:
  ElementRef<TProbe> adopted_;
};
SULKA_DEFINE_CLASS(TMaker, "T_Tests") { b.Object<TProbe, &TMaker::GetAdopted, &TMaker::SetAdopted>("Adopted"); }

// Counts by identity and not by name, so a result of 1 means that this very object is listed once.
int CountOf(const TEntity* e, const TElement* child) {
  return static_cast<int>(std::count(e->Children().begin(), e->Children().end(), child));
}

}  // namespace

// Children a constructor or a setter made come once, filled from the file,
// at every depth; files of older builds that list them once more load
// without growing.
TEST_F(ObjectFileTest, ChildrenAConstructorOrASetterMadeComeOnce) {
  RegisterElementClass(TMaker::StaticClass());
  auto* root = Named<TOwnerEntity>("root");
  auto* maker = Named<TMaker>("maker");
  // Different numbers at the two depths, 5 here and 6 in the inner maker, show that each made
  // probe got its own stored values and not the defaults of a fresh one.
  maker->made->Number = 5;
  auto* inner = Named<TMaker>("inner");
  inner->made->Number = 6;
  maker->SetNextElement(inner);
  auto* adopted = Named<TProbe>("adopted");
  maker->SetAdopted(adopted);
  root->SetNextElement(maker);
  const std::string first = Save(root);
  TElement* loaded = Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Dump(loaded), Dump(root));
  auto* lmaker = loaded->AsEntity()->GetElement(0)->As<TMaker>();
  ASSERT_NE(lmaker, nullptr);
  // The three are the made probe, the inner maker and the adopted probe, in the order in which
  // they were added above.
  ASSERT_EQ(lmaker->GetCount(), 3);
  EXPECT_EQ(lmaker->GetElement(0), lmaker->made.get());
  EXPECT_EQ(lmaker->made->Number, 5);
  auto* linner = lmaker->GetElement(1)->As<TMaker>();
  ASSERT_NE(linner, nullptr);
  EXPECT_EQ(linner->GetCount(), 1);
  EXPECT_EQ(linner->made->Number, 6);
  EXPECT_EQ(CountOf(lmaker, lmaker->GetAdopted()), 1);
  // Equal bytes are a stricter check than equal dumps, as they also cover element numbers and the
  // order of records.
  EXPECT_EQ(Save(loaded, "again.fnr"), first);
  loaded->Free();

  // As older builds wrote them: the made child twice, the adopted one listed twice.
  auto* extra = Named<TProbe>("made");
  // With this probe and the repeated listing below, maker lists five children: made, extra, inner,
  // adopted, adopted. The load is expected to give four, because only the second listing of the
  // same adopted element is dropped; extra is an element of its own and stays.
  maker->InsertElement(1, extra);
  maker->SetNextElement(adopted);
  const std::string old = Save(root, "old.fnr");
  TElement* fromOld = Load("old.fnr");
  ASSERT_NE(fromOld, nullptr);
  auto* omaker = fromOld->AsEntity()->GetElement(0)->As<TMaker>();
  ASSERT_NE(omaker, nullptr);
  EXPECT_EQ(omaker->GetCount(), 4);
  EXPECT_EQ(CountOf(omaker, omaker->GetAdopted()), 1);
  const std::string healed = Save(fromOld, "healed.fnr");
  EXPECT_LT(healed.size(), old.size());
  fromOld->Free();
  // The healed file has to be stable: loading and saving it once more must give the same bytes.
  TElement* again = Load("healed.fnr");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(again, "healed2.fnr"), healed);
  again->Free();
  root->Free();
}

TEST_F(ObjectFileTest, RoundTripOfEveryKind) {
  auto* root = Named<TOwnerEntity>("root");
  auto* p1 = Named<TProbe>("p1");
  // Needs more than 16 bits, so a writer or reader that shortens integers would be caught.
  p1->Number = -70000;
  p1->Flag = true;
  p1->Colour = TColour::Green;
  p1->Options = 6;
  p1->Value = -1.2345678;
  p1->Text = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  p1->Letter = static_cast<char>(0xE8);
  // Belongs to no container, so it is written as a nested value inside p1's Link and not as a
  // child of the tree. Its loaded copy has ID -1 and no owner, which is why the test frees both
  // the original and the copy itself.
  auto* outside = Named<TProbe>("outside");
  outside->Number = 9;
  p1->Link = outside;
  auto* p2 = Named<TProbe>("p2");
  // p1 comes before p2 in the tree, so these references point back to an element already read. A
  // forward reference would load as null, as ValuesReadAsTheyWereWritten shows.
  p2->Link = p1;
  p2->Partner = p1;
  // Longer than 255 characters, so the length does not fit in one byte.
  p2->Text = std::string(300, 'x');
  p2->Value = 1e300;
  p2->Letter = 0;
  auto* values = Named<TOwnerEntity>("values");
  auto* s = Named<TStringElement>("s");
  s->SetAsString("čaj");
  auto* i = Named<TIntegerElement>("i");
  i->SetAsInteger(12345);
  auto* f = Named<TFloatElement>("f");
  f->SetAsFloat(0.1);
  auto* b = Named<TBooleanElement>("b");
  b->SetAsBoolean(true);
  auto* c = Named<TCharElement>("c");
  c->SetAsChar(static_cast<char>(0xF8));
  for (TElement* v : std::initializer_list<TElement*>{s, i, f, b, c}) values->SetNextElement(v);
  auto* sub = Named<TOwnerEntity>("sub");
  // p1 is put into sub and also into root, which makes it a shared child; the load must rebuild
  // one object with two owners, not two copies.
  sub->SetNextElement(p1);
  root->SetNextElement(p1);
  root->SetNextElement(p2);
  root->SetNextElement(values);
  root->SetNextElement(sub);

  const std::string first = Save(root);
  TElement* loaded = Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Dump(loaded), Dump(root));
  auto* lp1 = loaded->AsEntity()->GetElement(0)->As<TProbe>();
  ASSERT_NE(lp1, nullptr);
  EXPECT_EQ(lp1->GetOwnersCount(), 2);  // still shared by root and sub
  auto* nested = lp1->Link ? lp1->Link->As<TProbe>() : nullptr;
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->Number, 9);
  EXPECT_EQ(nested->ID, -1);
  EXPECT_EQ(static_cast<unsigned char>(lp1->Letter), 0xE8);
  // The loaded tree writes the same file again.
  EXPECT_EQ(Save(loaded, "again.fnr"), first);

  loaded->Free();
  // Still alive after the tree is gone, because lp1 only refers to it and does not own it.
  nested->Free();
  root->Free();
  outside->Free();
}

TEST_F(ObjectFileTest, FileOfEarlierClassesLoadsIntoTheCurrentOnes) {
  // Written when TProbe stored other properties, and by a class since gone.
  const PropList earlier = {{"Name", 5},   {"Number", 10},  {"Text", 1},   {"Letter", 10}, {"Colour", 1},
                            {"Value", 5},  {"Removed", 1},  {"Flag", 7},   {"Hidden", 1},  {"WriteOnly", 1},
                            {"ID", 1},     {"Options", 6},  {"Partner", 7}};
  const std::string file =
      Header() +
      List(ClassRecord("TOwnerEntity", 0, EntityProps()) + Element(0, 0, "") + ClassRecord("TProbe", 1, earlier) +
           Element(1, 1,
                   I(0) + A("pes") + I(1) + A("123") + I(2) + I(42) + I(3) + A("") + I(4) + I(2) + I(5) + A("3,5") +
                       I(6) + I(7) + I(7) + I(-1) + I(8) + I(99) + I(9) + I(5) + I(10) + I(77) + I(11) + I(3) +
                       I(12) + I(0)) +
           Element(1, 2, I(1) + A("-17") + I(3) + U("řeka")) +
           ClassRecord("TGone", 2, {{"Name", 10}, {"Colour", 3}}) +
           Element(2, 3, I(0) + "\x06\x05star\xE1"s + I(1) + I(2), Children({2})) +
           Element(0, 4, I(pName) + A("root"), Children({1, 3, 0})));
  TElement* root = LoadBytes(file);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), "root");
  TEntity* children = root->AsEntity();
  ASSERT_EQ(children->GetCount(), 3);

  auto* p1 = children->GetElement(0)->As<TProbe>();
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->GetName(), "pes");  // a short string now a long one
  EXPECT_EQ(p1->Number, 123);       // text to integer
  EXPECT_EQ(p1->Text, "42");        // integer to text
  EXPECT_EQ(p1->Letter, '-');       // empty text to a character
  EXPECT_EQ(p1->Colour, TColour::Red);  // integer now an enumeration: dropped
  EXPECT_DOUBLE_EQ(p1->Value, 3.5);
  EXPECT_FALSE(p1->Flag);
  EXPECT_EQ(p1->Options, 3u);
  EXPECT_EQ(p1->Partner, nullptr);  // not a TProbe
  // Never stored or write-only: never set from a file.
  EXPECT_EQ(p1->Hidden, 0);
  EXPECT_EQ(p1->ID, -1);

  // An element of an unknown class is kept as a TOwnerEntity with its name and children, so the
  // probe below it is not lost with the class.
  TElement* gone = children->GetElement(1);
  EXPECT_EQ(gone->ClassName(), "TOwnerEntity");
  EXPECT_EQ(gone->GetName(), "stará");
  ASSERT_EQ(gone->AsEntity()->GetCount(), 1);
  auto* p2 = gone->AsEntity()->GetElement(0)->As<TProbe>();
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->Number, -17);
  EXPECT_EQ(static_cast<unsigned char>(p2->Letter), 0xF8);  // ř
  // The root lists its children as 1, 3, 0, so element 0 comes third although its record is the
  // first.
  EXPECT_EQ(children->GetElement(2)->ClassName(), "TOwnerEntity");

  // Reported once per class record, not per element.
  EXPECT_EQ(Protocol(), (std::vector<std::string>{
                            "TProbe property \"Number\" type conv.: tkLString to tkInteger",
                            "TProbe property \"Text\" type conv.: tkInteger to tkLString",
                            "TProbe property \"Letter\" type conv.: tkLString to tkChar",
                            "TProbe property \"Colour\" type error: 1",
                            "TProbe property \"Value\" type conv.: tkString to tkFloat",
                            "TProbe lost property: Removed",
                            "TProbe property \"Flag\" type error: 7",
                            "TProbe property \"WriteOnly\" is Read or Write Only!",
                            "Loader Property Set Error: TProbe Partner",
                            "TGone - Unknown class !",
                            "TGone ? lost property: Colour",
                        }));
  root->Free();
}

TEST_F(ObjectFileTest, ValuesReadAsTheyWereWritten) {
  struct Case {
    const char* name;
    // Runs on the original tree before it is saved; check below gets the same two probes from the
    // loaded tree.
    std::function<void(TProbe*, TProbe*)> link;  // on the second of two probes in a root
    std::function<void(TProbe*, TProbe*)> check;
  } cases[] = {
      {"the root's nested value comes after it, the root is still the output",
       [](TProbe*, TProbe*) {}, [](TProbe*, TProbe*) {}},
      {"a nested element referenced twice becomes two elements",
       [](TProbe*, TProbe* p2) {
         // q is in no container, so each of the two references writes a nested copy of it. Nothing
         // owns the loaded copies either, so the check frees both.
         auto* q = Named<TProbe>("q");
         p2->Link = q;
         p2->Partner = q;
       },
       [](TProbe*, TProbe* p2) {
         ASSERT_NE(p2->Link, nullptr);
         ASSERT_NE(p2->Partner, nullptr);
         EXPECT_NE(p2->Link, p2->Partner);
         EXPECT_EQ(p2->Link->ID, -1);
         EXPECT_EQ(p2->Partner->ID, -1);
         p2->Link->Free();
         p2->Partner->Free();
       }},
      {"a reference forward in the file loads as nothing", [](TProbe* p1, TProbe* p2) { p1->Link = p2; },
       [](TProbe* p1, TProbe*) { EXPECT_EQ(p1->Link, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* root = new TProbe();
    auto* p1 = Named<TProbe>("p1");
    auto* p2 = Named<TProbe>("p2");
    root->SetNextElement(p1);
    root->SetNextElement(p2);
    auto* outside = Named<TProbe>("outside");
    root->Link = outside;
    c.link(p1, p2);
    Save(root);
    TProbe* before = p2;
    // Remembered before anything is freed, because p2 dies with the root while an element it links
    // to from outside does not. Only the second row sets this link.
    TElement* q = before->Link;
    TElement* loaded = Load();
    EXPECT_NE(loaded, nullptr) << c.name;
    if (!loaded) continue;
    auto* lroot = loaded->As<TProbe>();
    EXPECT_NE(lroot, nullptr) << c.name;
    if (!lroot) continue;
    EXPECT_EQ(lroot->GetCount(), 2) << c.name;
    if (lroot->GetCount() != 2) continue;
    EXPECT_NE(lroot->Link, nullptr);
    if (!lroot->Link) continue;
    EXPECT_EQ(lroot->Link->GetName(), "outside");
    c.check(lroot->GetElement(0)->As<TProbe>(), lroot->GetElement(1)->As<TProbe>());
    lroot->Link->Free();
    loaded->Free();
    root->Free();
    outside->Free();
    // A q that is p1 would be a child of the root and already freed with it.
    if (q && q != p1) q->Free();
  }
  // Comes from the row with the forward link: p1 is read before p2, so the number it refers to is
  // not known yet.
  EXPECT_THAT(Protocol(), ::testing::Contains("Loader Error: TProbe ClassProperty Link"));
}

TEST_F(ObjectFileTest, TextsOfEveryTagInAFile) {
  struct Case {
    std::string value;
    std::string text;
  } cases[] = {
      {"\x06\x04\x8Aum\xE1"s, "Šumá"},
      {"\x0C\x01\x00\x00\x00\xE8"s, "č"},
      {U("kůň"), "kůň"},
      {"\x12\x02\x00\x00\x00\x6F\x01\x48\x00"s, "ůH"},
  };
  for (const auto& c : cases) {
    // The row number is the distance from the start of the array, which works only because c is a
    // reference to the array's own element and not a copy.
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    // Every row declares the same kind, 10, in the class record while the tags of the values
    // differ, so a text must be read by the tag on the value itself.
    TElement* e = LoadBytes(Header() + List(ClassRecord("TProbe", 0, {{"Text", 10}}) + Element(0, 0, I(0) + c.value)));
    auto* p = e->As<TProbe>();
    EXPECT_NE(p, nullptr);
    if (!p) continue;
    EXPECT_EQ(p->Text, c.text);
    e->Free();
  }
}

TEST_F(ObjectFileTest, DamagedFilesFailClearly) {
  const std::string inName = PathOf("in.fnr");
  // The first record starts one byte after the header, behind the byte that opens the list.
  const std::string recordAt = std::to_string(Header().size() + 1);
  std::string deep = Element(0, 0, LetterA());
  // Each round wraps everything so far as the nested Link value of a new probe, so element 600 is
  // outermost and element 0 lies 600 levels down, beyond the depth the loader accepts.
  for (int n = 1; n <= 600; ++n) deep = Element(0, n, I(pLink) + I(-2) + List(deep));
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(const Exception&)> check;
    std::string message;  // a part of the message
  } cases[] = {
      {"empty file", "", nullptr, "Stream read error"},
      {"a save without input", "\x00"s, nullptr, "Stream read error"},
      {"another signature", "ABCDEFGH", nullptr, inName + " ... neznámý typ souboru"},
      {"no element record", Header() + List(""), nullptr, "List index out of bounds (-1)"},
      {"class number without a class record", Header() + List(Element(5, 0, "")), nullptr,
       "záznam elementu na pozici " + recordAt + " nelze přečíst: List index out of bounds (5)"},
      {"unknown tag in a property list",
       Header() + List(ClassRecord("TOwnerEntity", 0, EntityProps()) + I(0) + I(0) + "\x01" + I(pName) + "\x07"),
       nullptr, "Invalid property value"},
      {"property twice",
       Header() + List(ClassRecord("TOwnerEntity", 0, EntityProps()) +
                       Element(0, 0, I(pName) + A("a") + I(pName) + A("b"))),
       nullptr, "Invalid property position"},
      {"a value of a kind that carries none",
       Header() + List(ClassRecord("TProbe", 0, {{"Big", 16}}) + Element(0, 0, I(0) + I(5))), nullptr,
       "Invalid property value"},
      {"malformed UTF-8 in a class name", Header() + List(I(-1) + "\x14\x01\x00\x00\x00\xFF"s), nullptr,
       "Invalid UTF-8 text"},
      {"length beyond the end", Header() + List(I(-1) + "\x0C\xFF\xFF\xFF\x7F"s), nullptr, "Stream read error"},
      {"nested too deep", Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + deep), nullptr,
       "Too deeply nested values"},
  };
  // Baseline for the whole loop: each failed load must bring the count back to this value, also
  // when probes had been created before the error.
  const int live = TProbe::live;
  for (const auto& c : cases) {
    WriteFile(inName, c.bytes);
    try {
      TElement* e = Load("in.fnr");
      ADD_FAILURE() << c.name << " loaded";
      if (e) e->Free();
    } catch (const Exception& ex) {
      EXPECT_THAT(std::string(ex.what()), ::testing::HasSubstr(c.message)) << c.name;
    }
    EXPECT_EQ(TProbe::live, live) << c.name << ": what was read is freed";
    EXPECT_EQ(services.ui.waitDepth, 0) << c.name;
  }

  // With no FileName set, the load must fail on the name before it looks for any file.
  auto* load = new TLoad();
  EXPECT_THROW(
      {
        try {
          load->DoIt();
        } catch (const EBadStreamName& ex) {
          EXPECT_STREQ(ex.what(), "Chybné jméno souboru :  !");
          // Thrown on so that EXPECT_THROW sees the type, after the text has been checked here.
          throw;
        }
      },
      EBadStreamName);
  // The same loader is used again, so the failed run before must not have left it unusable.
  load->FileName = PathOf("none.fnr");
  try {
    load->DoIt();
    ADD_FAILURE();
  } catch (const EBadStream& ex) {
    EXPECT_EQ(std::string(ex.what()), "Soubor " + PathOf("none.fnr") + " neexistuje!");
  }
  load->Free();
}

TEST_F(ObjectFileTest, EveryCutAndEveryFlippedByte) {
  auto* root = new TOwnerEntity();
  auto* a = Named<TProbe>("a");
  a->Text = "čaj";
  a->Value = 2.5;
  a->Number = 1000;
  auto* outside = new TProbe();
  outside->Letter = 'x';
  a->Link = outside;
  auto* b = Named<TProbe>("b");
  b->Link = a;
  b->Partner = a;
  b->SetNextElement(a);
  root->SetNextElement(a);
  root->SetNextElement(b);
  const std::string file = Save(root);
  // The originals are freed before the baseline is taken below, so that live counts only what the
  // loads create.
  root->Free();
  outside->Free();
  const int live = TProbe::live;

  // Every proper prefix is tried, from the empty file up to one byte short, and each must be
  // reported as a read error.
  for (size_t n = 0; n < file.size(); ++n) {
    WriteFile(PathOf("cut.fnr"), file.substr(0, n));
    EXPECT_THROW(Load("cut.fnr"), EReadError) << "cut at " << n;
  }
  EXPECT_EQ(TProbe::live, live);

  // A damaged file loads or fails, but never crashes, hangs or leaks.
  for (size_t at = 0; at < file.size(); ++at) {
    // The first mask changes only the lowest bit and the second inverts all eight: 0x41 becomes
    // 0x40 and 0xBE.
    for (int flip : {0x01, 0xFF}) {
      std::string bytes = file;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      WriteFile(PathOf("flip.fnr"), bytes);
      // An altered byte can break a child reference and still give a readable file, which leaves
      // elements with no owner. The keeping loader makes it possible to free those too.
      auto* load = new TKeepingLoad();
      load->FileName = PathOf("flip.fnr");
      try {
        load->DoIt();
      } catch (const Exception&) {
        // Refusing the damaged file is a right answer too; the loader must only not crash.
      }
      FreeEveryLoaded(load->loaded);
      load->Free();
      Deliver();
    }
  }
  EXPECT_EQ(TProbe::live, live);
  EXPECT_EQ(services.ui.waitDepth, 0);
}

namespace {

// The class record of a class as the program describes it now.
std::string RecordOf(const ElementClass& cls, int number) {
  std::string items;
  for (const PropInfo& p : cls.Props) items += A(p.Name) + I(p.Kind);
  // The leading -1 marks a class record; an element record has its class number, 0 or higher, in
  // that place.
  return I(-1) + A(cls.Name) + I(number) + List(items);
}

// Gives the position by which records refer to a property. It holds only together with RecordOf,
// which writes the properties in the same order; -1 means there is none of that name.
int PositionOf(const ElementClass& cls, std::string_view name) {
  for (size_t p = 0; p < cls.Props.size(); ++p)
    if (cls.Props[p].Name == name) return static_cast<int>(p);
  return -1;
}

}  // namespace

TEST_F(ObjectFileTest, LinksTheElementModelCannotFreeFailTheLoad) {
  const ElementClass& select = TSelectTechnology::StaticClass();
  // The number given to each class here is the first argument of Element in the rows: 0 for
  // TOwnerEntity, 1 for TNameElement and 2 for the select class.
  const std::string classes = RecordOf(TOwnerEntity::StaticClass(), 0) + RecordOf(TNameElement::StaticClass(), 1) +
                              RecordOf(select, 2) + ClassRecord("TProbe", 3, ProbeProps());
  // Lists elements 1 and 2, so the rows that end with this record must define both, even where 2
  // is just an empty container.
  const std::string root = Element(0, 9, I(pName) + A("root"), Children({1, 2}));
  struct Case {
    const char* name;
    std::string records;
    std::string message;
  } cases[] = {
      {"an element without owner list in two containers",
       Element(1, 0, "") + Element(0, 1, "", Children({0})) + Element(0, 2, "", Children({0})) + root,
       "element TNameElement v několika kontejnerech"},
      {"an element without owner list twice in one container",
       Element(1, 0, "") + Element(0, 1, "", Children({0, 0})) + Element(0, 2, "") + root,
       "element TNameElement v několika kontejnerech"},
      // The nested technology holds the one being read, which then adopts it.
      {"a container inside itself through a property",
       Element(2, 0, I(PositionOf(select, "ElseTool")) + I(-2) + List(Element(2, 1, "", Children({0})))) +
           Element(0, 2, "", Children({0})),
       "element TSelectTechnology obsahuje sám sebe"},
  };
  const int live = TProbe::live;
  for (const auto& c : cases) {
    try {
      TElement* e = LoadBytes(Header() + List(classes + c.records));
      ADD_FAILURE() << c.name << " loaded";
      e->Free();
    } catch (const EReadError& ex) {
      EXPECT_THAT(std::string(ex.what()), ::testing::HasSubstr(c.message)) << c.name;
    }
  }
  EXPECT_EQ(TProbe::live, live);

  // The older format links children by number the same way.
  const std::string older = "TPF0" + List(A("TNameElement") + I(0) + A("a") + A("TOwnerEntity") + I(1) +
                                          List(I(0)) + A("o1") + A("TOwnerEntity") + I(2) + List(I(0)) + A("o2") +
                                          A("TOwnerEntity") + I(3) + List(I(1) + I(2)) + A("root"));
  try {
    TElement* e = LoadBytes(older, "old.fnr");
    ADD_FAILURE() << "loaded";
    e->Free();
  } catch (const EReadError& ex) {
    EXPECT_THAT(std::string(ex.what()), ::testing::HasSubstr("element TNameElement v několika kontejnerech"));
  }
  EXPECT_EQ(services.ui.waitDepth, 0);
}

TEST_F(ObjectFileTest, ElementsNothingKeepsAreFreed) {
  const std::string probe = ClassRecord("TProbe", 0, ProbeProps());
  struct Case {
    const char* name;
    std::string bytes;
    int children;  // of the output
  } cases[] = {
      {"records no later record holds", Header() + List(probe + Element(0, 0, LetterA()) + Element(0, 1, LetterA()) +
                                                         Element(0, 2, LetterA(), Children({1}))),
       1},
      {"a nested value of a property the class has lost",
       Header() + List(ClassRecord("TProbe", 0, {{"Gone", 7}}) + Element(0, 0, I(0) + I(-2) + List(Element(0, 1, "")))),
       0},
      {"records of the older format no later record holds",
       "TPF0" + List(A("TProbe") + I(0) + List("") + A("a") + A("TProbe") + I(1) + List("") + A("b")), 0},
  };
  for (const auto& c : cases) {
    const int live = TProbe::live;
    TElement* e = LoadBytes(c.bytes);
    EXPECT_NE(e, nullptr) << c.name;
    if (!e) continue;
    EXPECT_EQ(e->AsEntity()->GetCount(), c.children) << c.name;
    // Only the output and its children may survive. In the first row three records are read, the
    // last holds element 1 and nothing holds element 0, so the count rises by 2 and not by 3.
    EXPECT_EQ(TProbe::live, live + 1 + c.children) << c.name;
    e->Free();
    EXPECT_EQ(TProbe::live, live) << c.name;
  }
}

namespace {

// Random files of records of these classes: containers with and without owner
// lists, elements without them, and a class whose element property adopts
// the element given.
class RandomFiles {
 public:
  // A fixed seed repeats the same files on each run with one standard library; another library may
  // draw different numbers, since the distribution's algorithm is not prescribed.
  explicit RandomFiles(uint32_t seed) : rng_(seed) {}

  std::string Next() {
    std::string records;
    // A class is numbered by its place in Classes(), and Element picks from the same range, so an
    // unaltered file never names an undeclared class.
    for (size_t c = 0; c < Classes().size(); ++c) records += RecordOf(*Classes()[c], static_cast<int>(c));
    const int count = Pick(1, 10);
    for (int n = 0; n < count; ++n) records += Element(n, count, 0);
    std::string bytes = Header() + List(records);
    // About one file in three gets one to three altered bytes. The mask is never 0, so a single
    // step always changes the byte it hits.
    if (Pick(0, 2) == 0)
      for (int flips = Pick(1, 3); flips > 0; --flips)
        bytes[static_cast<size_t>(Pick(0, static_cast<int>(bytes.size()) - 1))] ^= static_cast<char>(Pick(1, 255));
    return bytes;
  }

  // The same in the older format, where each class writes its own data.
  std::string NextOlder() {
    std::string records;
    const int count = Pick(1, 10);
    for (int n = 0; n < count; ++n) {
      std::string children;
      // Valid numbers run from 0 to count - 1, so -1 and count are deliberate misses. With count 4
      // the picks are -1 to 4, and an element may also list itself, a later one, or the same one
      // twice.
      for (int k = Pick(0, 3); k > 0; --k) children += I(Pick(-1, count));
      // The class decides the layout: TNameElement has no child list, TEntity has one but no name,
      // and the other two have both.
      switch (Pick(0, 3)) {
        case 0: records += A("TNameElement") + I(n) + A("e"); break;
        case 1: records += A("TEntity") + I(n) + List(children); break;
        case 2: records += A("TProbe") + I(n) + List(children) + A("p"); break;
        default: records += A("TOwnerEntity") + I(n) + List(children) + A("o"); break;
      }
    }
    std::string bytes = "TPF0" + List(records);
    if (Pick(0, 2) == 0)
      bytes[static_cast<size_t>(Pick(0, static_cast<int>(bytes.size()) - 1))] ^= static_cast<char>(Pick(1, 255));
    return bytes;
  }

 private:
  static const std::vector<const ElementClass*>& Classes() {
    static const std::vector<const ElementClass*> classes = {
        &TOwnerEntity::StaticClass(), &TEntity::StaticClass(),        &TNameElement::StaticClass(),
        &TProbe::StaticClass(),       &TSelectTechnology::StaticClass()};
    return classes;
  }
  // Both ends are included.
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Builds one random element record, with nested ones inside it. Within this class the name hides
  // the fixture's helper of the same name, which takes ready-made strings instead.
  std::string Element(int number, int count, int depth) {
    const int c = Pick(0, static_cast<int>(Classes().size()) - 1);
    const ElementClass& cls = *Classes()[static_cast<size_t>(c)];
    std::string pairs;
    for (size_t p = 0; p < cls.Props.size(); ++p) {
      const PropInfo& info = cls.Props[p];
      // Takes only object properties that can be read and may be stored, and of those about one in
      // three.
      if (info.Kind != tkClass || info.Stored == StoredRule::Never || !info.CanRead() || Pick(0, 2) != 0) continue;
      std::string value;
      switch (Pick(0, 3)) {
        // Reaches beyond both ends on purpose. It can give -2, the mark that comes before a nested
        // list, with no list after it.
        case 0: value = I(Pick(-3, count)); break;
        // Refers back to an earlier element or to the element itself.
        case 1: value = I(Pick(0, number)); break;
        default:
          // Ends the recursion: top-level records have depth 0 and nested ones 1 or 2, and at
          // depth 2 only -1 is written.
          if (depth < 2) {
            std::string nested;
            // Nested elements are numbered above those of the enclosing level. With count 5 the
            // top level uses 0 to 4 and the nested ones 7 and 6, or just 6, so their numbers do
            // not clash with it.
            for (int k = Pick(1, 2); k > 0; --k) nested += Element(count + k, count + 2, depth + 1);
            value = I(-2) + List(nested);
          } else {
            value = I(-1);
          }
      }
      pairs += I(static_cast<int>(p)) + value;
    }
    std::string children;
    // Only classes derived from TEntity may get a child list, and about half of them do. The
    // others write a 0 in place of the 1 that announces the list.
    if (cls.InheritsFrom(TEntity::StaticClass()) && Pick(0, 1) == 0) {
      std::string items;
      for (int k = Pick(0, 3); k > 0; --k) items += I(Pick(-1, count));
      children = I(1) + List(items);
    } else {
      children = I(0);
    }
    return I(c) + I(number) + List(pairs) + children;
  }

  std::mt19937 rng_;
};

}  // namespace

TEST_F(ObjectFileTest, RandomFilesNeverCrashOrLeak) {
  const int live = TProbe::live;
  RandomFiles files(20240611);
  for (int n = 0; n < 600; ++n) {
    // Every third file, at n = 2, 5, 8 and so on, is of the older format, which makes 200 of the
    // 600.
    WriteFile(PathOf("random.fnr"), n % 3 == 2 ? files.NextOlder() : files.Next());
    auto* load = new TKeepingLoad();
    load->FileName = PathOf("random.fnr");
    try {
      load->DoIt();
    } catch (const Exception&) {
      // Refusing the file is a right answer too; the loader must only not crash.
    }
    // The older format has a loader of its own: only its output is known.
    const int32_t output = HandleOf(load->GetOutput());
    FreeEveryLoaded(load->loaded);
    if (TElement* e = ElementByHandle(output)) e->Free();
    load->Free();
    Deliver();
  }
  EXPECT_EQ(TProbe::live, live);
  EXPECT_EQ(services.ui.waitDepth, 0);
}

TEST_F(ObjectFileTest, ProgressEvery102400Bytes) {
  // Short records throughout, so that one ends in every 4096 bytes.
  auto* root = new TOwnerEntity();
  for (int g = 0; g < 60; ++g) {
    auto* group = new TOwnerEntity();
    root->SetNextElement(group);
    for (int n = 0; n < 100; ++n) {
      auto* s = new TStringElement();
      s->SetAsString("hodnota " + std::to_string(n) + " ........................................");
      group->SetNextElement(s);
    }
  }
  const int64_t size = static_cast<int64_t>(Save(root).size());
  root->Free();
  // Guarantees at least three progress steps, so the comparison below cannot pass on a file too
  // short to report any.
  ASSERT_GT(size, 3 * 102400);
  Deliver();
  // Drops what saving the tree reported, so that only the load is compared.
  progress->started.clear();
  progress->positions.clear();

  TElement* loaded = Load();
  loaded->Free();
  Deliver();
  std::vector<int32_t> expected;
  // One position for each full 102400 bytes below the size: a file of 350000 bytes gives 102400,
  // 204800 and 307200.
  for (int64_t p = 102400; p < size; p += 102400) expected.push_back(static_cast<int32_t>(p));
  // The end itself is expected only if the size divides by 200, so 350000 would be added. A size
  // that is an exact multiple of 102400 is left out by the loop above and added here once, as
  // 102400 is 512 times 200.
  if (size % 200 == 0) expected.push_back(static_cast<int32_t>(size));
  EXPECT_EQ(progress->started, std::vector<std::string>{"Načítání modelu ze souboru " + PathOf("t.fnr")});
  EXPECT_EQ(progress->positions, expected);
  EXPECT_EQ(services.ui.waitDepth, 0);
}

// ---------------------------------------------------------------------------
// The older format

TEST_F(ObjectFileTest, OlderFormatLoads) {
  auto* root = Named<TNameEntity>("r");
  auto* a = Named<TOwnerElement>("a");
  auto* o = Named<TOwnerEntity>("o");
  root->SetNextElement(a);
  root->SetNextElement(o);
  o->SetNextElement(a);
  root->MarkAll();
  auto* saver = new TSaver();
  saver->SetName(PathOf("old.fnr"));
  saver->SetInput(root);
  saver->DoIt();
  saver->Free();
  root->Free();

  TElement* loaded = Load("old.fnr");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Dump(loaded), "TNameEntity{Name=r;}[TOwnerElement{Name=a;},TOwnerEntity{Name=o;}[TOwnerElement{Name=a;},],]");
  // The dump shows a in two places; this proves that both are the same object.
  EXPECT_EQ(loaded->AsEntity()->GetElement(0), loaded->AsEntity()->GetElement(1)->AsEntity()->GetElement(0));
  EXPECT_EQ(loaded->ID, 2);  // the older format keeps the file's numbers
  loaded->Free();
}

TEST_F(ObjectFileTest, OlderFormatFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string dialog;
  } cases[] = {
      {"unregistered class", "TPF0" + List(A("TNope") + I(0)), "Neregistrovaný element: TNope"},
      {"record cut short", "TPF0\x01"s + A("TOwnerElement") + I(0), "Chyba při čtení elementu: TOwnerElement"},
  };
  for (const auto& c : cases) {
    // Each row must see only its own dialog. Unlike the current format, these failures give a null
    // result and a dialog instead of an exception.
    services.ui.Clear();
    WriteFile(PathOf("old.fnr"), c.bytes);
    EXPECT_EQ(Load("old.fnr"), nullptr) << c.name;
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{c.dialog}) << c.name;
  }

  auto* loader = new TLoader();
  EXPECT_EQ(loader->GetName(), "FENRA.FNR");
  loader->SetName("");
  try {
    loader->DoIt();
    ADD_FAILURE();
  } catch (const EBadStreamName& ex) {
    EXPECT_STREQ(ex.what(), "Chybné jméno streamu :  !");
  }
  // A valid file of the current format, which the older loader must refuse at its very first
  // bytes, hence position 0 in the message.
  WriteFile(PathOf("new.fnr"), Header() + List(""));
  loader->SetName(PathOf("new.fnr"));
  try {
    loader->DoIt();
    ADD_FAILURE();
  } catch (const EReadError& ex) {
    EXPECT_STREQ(ex.what(), "Invalid stream format (pozice 0)");
  }
  loader->Free();
  EXPECT_EQ(services.ui.waitDepth, 0);
}

}  // namespace sulka::testing
