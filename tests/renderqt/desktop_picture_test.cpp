// A print desktop drawn into a Qt bitmap: its frame, a title, a picture
// read by the Qt image readers and a view of the sample map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>

#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "exchange/registration.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/layout/desktopinterprets.h"
#include "render/drawing/featureinterprets.h"
#include "render/qt/qtpicture.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "support/platform/headlessservices.h"
#include "bitmap_pixel.h"

namespace sulka {
namespace {

// Draws one small desktop through the desktop interpret and judges the result by reading pixels
// back from the bitmap. The fixture first registers the element and interpret classes, creates the
// palette and points the service and data folders at the source tree, because the test creates an
// element by name and asks the palette for a colour. The test then builds its input files in a
// temporary folder, assembles title, picture and view on the desktop, and draws. The checks
// compare exact colours at chosen points and count pixels over whole areas.
const std::filesystem::path kData = std::filesystem::path(SULKA_SOURCE_DIR) / "data";

// Stands in for the picture element of the data-exchange side where that
// is not registered in this program.
class TBMPFileElement : public TRectEntity {
  SULKA_CLASS(TBMPFileElement, TRectEntity)
 public:
  TBMPFileElement() = default;
  std::string FileName;
};
// The property is published under the text name "FileName", so the test can set it through
// SetPropTextByName without knowing which class was registered.
SULKA_DEFINE_CLASS(TBMPFileElement, "T_Tests") { b.String<&TBMPFileElement::FileName, &TBMPFileElement::FileName>("FileName"); }

using testing::PixelAt;

// Returns the pointer it was given, with its own type, so that an element can be created, placed
// and handed on in one expression. The corners are stored as given, so callers must pass the
// minimum before the maximum.
template <class T>
T* Boxed(T* e, double minX, double minY, double maxX, double maxY) {
  e->GetRectangle()->SetMinX(minX);
  e->GetRectangle()->SetMinY(minY);
  e->GetRectangle()->SetMaxX(maxX);
  e->GetRectangle()->SetMaxY(maxY);
  return e;
}

class DesktopPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterExchangeClasses();
    RegisterBlockInterpretClasses();
    RegisterTextInterpretModule();
    RegisterDesktopInterpretModule();
    RegisterSheetAndForestInterpretModule();
    if (!FindElementClass("TBMPFileElement")) RegisterElementClass(TBMPFileElement::StaticClass());
    CreateDefaultPalette();
    Services().Install(QtPictureServices());
    // Both folders are settings outside the fixture, so the old values are kept for TearDown to
    // put back.
    savedService = ServiceDirectory();
    savedData = DataFolder();
    SetServiceDirectory(kData.string());
    SetDataFolder((kData / "fonts").string());
    // The process number keeps test processes running at the same time out of each other's folder.
    tmp = std::filesystem::temp_directory_path() / ("sulka_deskpic_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
  }
  void TearDown() override {
    SetServiceDirectory(savedService);
    SetDataFolder(savedData);
    GlobalPalette()->Free();
    std::filesystem::remove_all(tmp);
  }
  ScopedHeadlessServices services;
  std::string savedService, savedData;
  std::filesystem::path tmp;
};

TEST_F(DesktopPictureTest, PictureAndSampleViewOnADesktop) {
  // A picture of 20 x 10 pixels: its left half red, its right half blue.
  QImage image(20, 10, QImage::Format_RGB888);
  image.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, Qt::blue);
  const std::string png = (tmp / "znak.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(png)));

  // The sample block as the view's model.
  const std::string block = (tmp / "VRANOV.BLK").string();
  std::filesystem::copy(kData / "samples" / "VRANOV.BLK", block);
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(block);
  auto* model = new TRectEntity();
  // A read that yields no layer is skipped, so the model holds only the layers that came back.
  for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                          static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
    if (layer) model->AddElement(layer);
  // Has to come before the view is centred, which reads the model's bounds.
  model->ExtendByChildren();

  // The desktop: 0.2 x 0.15 desktop units, 1000 pixels a unit.
  Owned<TDesktop> desk(Boxed(new TDesktop(), 0, 0, 0.2, 0.15));
  desk->PenColor = 0x000000;
  auto* title = Boxed(new TText(), 0.01, 0.13, 0.15, 0.145);
  title->Text = "LHC Vranov";
  title->FontName = "Sans";
  title->Color = 0x800000;
  desk->SetNextElement(title);
  // The cast relies on the class registered under this name deriving from TRectEntity.
  auto* picture = static_cast<TRectEntity*>(CreateElementByName("TBMPFileElement").release());
  SetPropTextByName(picture, "FileName", png);
  desk->SetNextElement(Boxed(picture, 0.16, 0.125, 0.19, 0.14));
  auto* view = Boxed(new TView(), 0.01, 0.01, 0.19, 0.12);
  desk->SetNextElement(view);
  view->GetProjection()->Recalculate();
  view->SetScale(4000);
  view->SetVirtualScale(10000);
  view->SetModelCenterX((model->GetMinX() + model->GetMaxX()) / 2);
  view->SetModelCenterY((model->GetMinY() + model->GetMaxY()) / 2);
  view->SetModel(model);

  Owned<TBitmapDevice> device(new TBitmapDevice());
  device->SetOwnsBitmap(true);
  // release() gives up the owning pointer, leaving the bitmap to the device, which was told just
  // above that it owns it.
  device->SetBitmap(CreateBitmap(200, 150).release());
  device->GetPage()->SetColor(0xFFFFFF);
  device->GetPage()->SetResolution(1000, 1000);
  // The centre of the desktop, (0.1, 0.075), goes to the middle of the 200 x 150 bitmap.
  device->GetProjection()->Recalculate({0.1, 0.075}, device->GetPage(), 1);
  device->BeginDrawing();
  Owned<TDesktopInterpret> interpret(new TDesktopInterpret());
  interpret->Start(device.get());
  interpret->SetInput(desk.get());
  interpret->DoIt();
  interpret->Finish();
  TBitmap& bitmap = *device->GetBitmap();
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"); dir && dynamic_cast<TQtBitmap*>(&bitmap))
    static_cast<TQtBitmap&>(bitmap).Image().save(QString::fromStdString(std::string(dir) + "/desktop.png"));

  // Desktop point (x, y) is pixel (1000 x, 150 - 1000 y).
  struct Row {
    const char* name;
    int x, y;
    TColor colour;
  };
  // The picture covers columns 160 to 190 and rows 10 to 25, so its halves meet at column 175.
  // Both samples lie 10 pixels from that seam, clear of any blending there.
  const Row rows[] = {
      {"left half of the picture", 165, 17, 0x0000FF},
      {"right half of the picture", 185, 17, 0xFF0000},
      {"paper between view and picture", 195, 5, 0xFFFFFF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PixelAt(bitmap, row.x, row.y), row.colour);
  }
  // The boundaries of the sample (colour 6) show inside the view only.
  int inside = 0, outside = 0;
  const TColor boundary = ColorCodeToColor(6);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      // Only exact matches count; a boundary pixel blended with its surroundings is passed over.
      if (PixelAt(bitmap, x, y) != boundary) continue;
      (x >= 10 && x <= 190 && y >= 30 && y <= 140 ? inside : outside)++;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  // The title in its window font colour.
  int titleInk = 0;
  // The title's box, 0.13 to 0.145 high, is rows 5 to 20. Any pixel that is not white counts, so
  // softened letter edges do too.
  for (int y = 5; y < 20; ++y)
    for (int x = 10; x < 150; ++x) titleInk += PixelAt(bitmap, x, y) != 0xFFFFFF;
  EXPECT_GT(titleInk, 20);
}

}  // namespace
}  // namespace sulka
