// The loader of the sibling editor's version 3.0 files, on files written by
// our object-file writer under the sibling's class names.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/qar30loader.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// The sibling's attribute classes and a geometry that refers to them, as
// its files name them.
class TMavelAreaProps : public TOwnerElement {
  SULKA_CLASS(TMavelAreaProps, TOwnerElement)
 public:
  TMavelAreaProps() = default;
  int32_t Cislo = 0;
  int16_t Druh = 0, Barva = 0, Znacka = 0;
  uint8_t Presnost = 0;
};
// Adds no fields of its own, so a point's attributes are saved through the properties inherited
// from the area class.
class TMavelPointProps : public TMavelAreaProps {
  SULKA_CLASS(TMavelPointProps, TMavelAreaProps)
 public:
  TMavelPointProps() = default;
};
class TQarTestPoint : public TPointElement {
  SULKA_CLASS(TQarTestPoint, TPointElement)
 public:
  TQarTestPoint() = default;
  TElement* GetProps() const { return props_.get(); }
  void SetProps(TElement* e) { props_ = e; }

 private:
  ElementRef<TElement> props_;
};

SULKA_DEFINE_CLASS(TMavelAreaProps, "test") {
  using C = TMavelAreaProps;
  b.Integer<&C::Cislo, &C::Cislo>("Cislo");
  b.Integer<&C::Druh, &C::Druh>("Druh", OrdType::SWord);
  b.Integer<&C::Barva, &C::Barva>("Barva", OrdType::SWord);
  b.Integer<&C::Znacka, &C::Znacka>("Znacka", OrdType::SWord);
  b.Integer<&C::Presnost, &C::Presnost>("Presnost", OrdType::UByte);
}
SULKA_DEFINE_CLASS(TMavelPointProps, "test") {}
SULKA_DEFINE_CLASS(TQarTestPoint, "test") {
  using C = TQarTestPoint;
  // Published as an object property so that the writer saves the link to the attributes and the
  // loader meets it when reading back.
  b.Object<TElement, &C::GetProps, &C::SetProps>("Props");
}

namespace {

class Qar30Loader : public ::testing::Test {
 protected:
  Qar30Loader() {
    RegisterQar30LoaderModule();
    RegisterElementClass(TMavelAreaProps::StaticClass());
    RegisterElementClass(TMavelPointProps::StaticClass());
    RegisterElementClass(TQarTestPoint::StaticClass());
    static std::atomic<int> counter{0};
    // The process id keeps parallel test runs apart, and the counter keeps apart the tests of one
    // process.
    path = (std::filesystem::temp_directory_path() /
            ("sulka_qar30_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".fnr"))
               .string();
  }
  ~Qar30Loader() override {
    // The error_code overload reports a failure through ec instead of throwing, which matters in a
    // destructor. A file that was never written is no error here.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }

  // A container with an area's attributes, a point's, and geometries
  // referring to them; the area's attributes named by `sharing` points.
  void Write(int sharing = 1) {
    // The children go in as area, point, the sharing geometries, then the point's geometry, and
    // the tests index the loaded points in this order. With sharing = 1, points[0] belongs to the
    // area and points[1] to the point.
    Owned<TOwnerEntity> root(new TOwnerEntity());
    auto* area = new TMavelAreaProps();
    area->Druh = 110;
    area->Barva = 5;
    area->Znacka = 0;
    area->Presnost = 1;
    root->SetNextElement(area);
    auto* point = new TMavelPointProps();
    point->Druh = 7;
    root->SetNextElement(point);
    for (int i = 0; i < sharing; ++i) {
      auto* g = new TQarTestPoint();
      // The x coordinate marks which geometry came first: Write(2) gives 10 and 11, both with the
      // same Props.
      g->SetMinX(10 + i);
      g->SetMinY(20);
      g->SetProps(area);
      root->SetNextElement(g);
    }
    auto* g = new TQarTestPoint();
    g->SetProps(point);
    root->SetNextElement(g);
    auto* save = new TSave();
    save->SetPropertyText("FileName", path);
    save->SetInput(root.get());
    save->DoIt();
    save->Free();
  }

  // Runs a fresh loader on path, with an empty container as MavelElements if attach is set. The
  // two modes differ in where the link ends up: in the geometry's name, or as the geometry of the
  // feature.
  Owned<TElement> Load(bool attach) {
    Owned<TQar30Loader> loader(new TQar30Loader());
    loader->FileName = path;
    Owned<TOwnerEntity> any(new TOwnerEntity());
    if (attach) loader->SetMavelElements(any.get());
    loader->DoIt();
    Owned<TElement> out(loader->GetOutput());
    // The result belongs to out by now, so the loader must let go of it before its own destructor
    // runs; otherwise both could free it.
    loader->SetOutput(nullptr);
    return out;
  }

  // Looks at the direct children only, in their order, and keeps those that As converts to T. A
  // null root, or one that is no entity, gives an empty list.
  template <class T>
  static std::vector<T*> All(TElement* root) {
    std::vector<T*> out;
    if (TEntity* e = root ? root->AsEntity() : nullptr)
      for (TElement* c : e->Children())
        if (auto* t = c->As<T>()) out.push_back(t);
    return out;
  }

  ScopedHeadlessServices services;
  std::string path;
};

TEST_F(Qar30Loader, MapsTheSiblingsClassNamesIgnoringCase) {
  EXPECT_EQ(TQar30Loader::MappedClassName("TMavelAreaProps"), "TMavelAreaElement");
  EXPECT_EQ(TQar30Loader::MappedClassName("tmavelareaprops"), "TMavelAreaElement");
  EXPECT_EQ(TQar30Loader::MappedClassName("TMAVELLINEPROPS"), "TMavelLineElement");
  EXPECT_EQ(TQar30Loader::MappedClassName("TMavelPointProps"), "TMavelPointElement");
  EXPECT_EQ(TQar30Loader::MappedClassName("TMavelTextProps"), "TMavelTextElement");
  // Only whole names are mapped: one with a letter more comes back unchanged.
  EXPECT_EQ(TQar30Loader::MappedClassName("TMavelAreaPropsX"), "TMavelAreaPropsX");
  Owned<TElement> e = CreateElementByName("TQar30Loader");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->As<TQar30Loader>()->GetArgumentName(0), "FileName");
  EXPECT_EQ(e->As<TQar30Loader>()->GetArgumentName(1), "MavelElements");
}

TEST_F(Qar30Loader, WithoutMavelElementsGeometriesAreNamedAfterTheirFeature) {
  Write();
  Owned<TElement> root = Load(false);
  ASSERT_TRUE(root);
  const auto areas = All<TMavelAreaElement>(root.get());
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->Druh, 110);
  EXPECT_EQ(areas[0]->Barva, 5);
  EXPECT_TRUE(areas[0]->GetNoGeometry());
  EXPECT_EQ(All<TMavelPointElement>(root.get()).size(), 1u);
  const auto points = All<TQarTestPoint>(root.get());
  ASSERT_EQ(points.size(), 2u);
  // The name joins Druh, Barva, Znacka and Presnost with commas: Write set 110, 5, 0 and 1 for the
  // area. For the point it set only Druh = 7, so the rest are the zero defaults.
  EXPECT_EQ(points[0]->GetName(), "110,5,0,1");
  EXPECT_EQ(points[1]->GetName(), "7,0,0,0");
  EXPECT_EQ(points[0]->GetProps(), nullptr) << "the link became the name";
}

TEST_F(Qar30Loader, WithMavelElementsGeometriesJoinTheirFeature) {
  Write();
  Owned<TElement> root = Load(true);
  ASSERT_TRUE(root);
  const auto areas = All<TMavelAreaElement>(root.get());
  ASSERT_EQ(areas.size(), 1u);
  TGeometry* g = areas[0]->GetGeometry();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetMinX(), 10);
  const auto points = All<TMavelPointElement>(root.get());
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NE(points[0]->GetGeometry(), nullptr);
}

TEST_F(Qar30Loader, AFeatureNamedByTwoGeometriesKeepsTheFirst) {
  Write(2);
  Owned<TElement> root = Load(true);
  ASSERT_TRUE(root);
  const auto areas = All<TMavelAreaElement>(root.get());
  ASSERT_EQ(areas.size(), 1u);
  ASSERT_NE(areas[0]->GetGeometry(), nullptr);
  EXPECT_EQ(areas[0]->GetGeometry()->GetMinX(), 10);
  // The second geometry is still whole where the file put it.
  const auto geometries = All<TQarTestPoint>(root.get());
  ASSERT_GE(geometries.size(), 1u);
  bool second = false;
  for (TQarTestPoint* p : geometries) second = second || p->GetMinX() == 11;
  EXPECT_TRUE(second);
}

TEST_F(Qar30Loader, ADamagedFileEndsWithTheLoadersMessage) {
  Write();
  const auto size = std::filesystem::file_size(path);
  // Keeps the first two thirds of the bytes: a file of 900 would end after 600, so the data breaks
  // off early.
  std::filesystem::resize_file(path, size * 2 / 3);
  bool failed = false;
  // Both ways to fail are accepted: no output, or an exception, whose text must then not be empty.
  try {
    Owned<TElement> root = Load(true);
    failed = !root;
  } catch (const std::exception& e) {
    failed = true;
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace sulka
