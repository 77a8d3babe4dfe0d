// A map sheet from a template, filled for a sheet of the sample map and
// drawn as a picture: the views' models, their frames, the collar texts
// through the general text interpret and a legend block through the text
// block interpret.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QImage>

#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "exchange/registration.h"
#include "geometry/mapsheets.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/blockinterprets.h"
#include "render/layout/desktop.h"
#include "render/layout/desktopinterprets.h"
#include "render/drawing/generalinterprets.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/mapsheettemplate.h"
#include "render/registration.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/textmodel.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"
#include "bitmap_pixel.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Boxes are in metres of paper with Y running upwards: the sheet of 0.6 by 0.55 becomes 1200 by
// 1100 pixels at kPixelsPerMetre, the view a box of 1000 by 800. Nazev and Cas carry no Text here,
// so theirs has to come from the collar script, while Titul brings its own.
const char* kTemplate = R"([TDesktop]
Name=List
MinX=0
MinY=0
MaxX=0.6
MaxY=0.55
END
[TView]
Name=SMO5
MinX=0.05
MinY=0.05
MaxX=0.55
MaxY=0.45
ARE=VRANOV.BLK
LIN=VRANOV.BLK
PNT=VRANOV.BLK
TXT=VRANOV.BLK
END
[TText]
Name=Nazev
MinX=0.05
MinY=0.47
MaxX=0.35
MaxY=0.495
END
[TText]
Name=Cas
MinX=0.4
MinY=0.47
MaxX=0.55
MaxY=0.49
END
[TText]
Name=Titul
Text=Lesní hospodářský plán – porostní mapa
MinX=0.05
MinY=0.51
MaxX=0.55
MaxY=0.53
END
)";

// Each line sets a property of an element named in the template. The value after !: is looked up,
// the plain one is taken as it stands, so Cas ends up as 10:30.
const char* kCollar = R"(Nazev.Text = !:FINDELEMENTBYCLASS(TMapSpace).Jmeno
Cas.Text = 10:30
)";

constexpr double kPixelsPerMetre = 2000;  // of paper

using testing::PixelAt;

// The caller owns the returned device, and the device in turn owns the bitmap released to it. The
// rect is in the units of whatever is drawn: paper metres for a sheet, ground coordinates for the
// view's model.
TBitmapDevice* Device(int32_t w, int32_t h, const TRectRec& rect) {
  auto* d = new TBitmapDevice();
  d->SetOwnsBitmap(true);
  d->SetBitmap(CreateBitmap(w, h).release());
  d->GetPage()->SetColor(0xFFFFFF);
  // Paper at its own size: a paper metre is kPixelsPerMetre pixels.
  d->GetPage()->SetResolution(kPixelsPerMetre, kPixelsPerMetre);
  // The fit works on the page it is given, so bitmap and resolution are set before it.
  d->GetProjection()->FitRectToPage(rect, d->GetPage());
  return d;
}

// Builds the desktop once, then draws it twice: first piece by piece with separate interprets,
// then in one go with TDesktopInterpret. Both pictures have the same size, so the same pixel
// ranges serve to check them.
TEST(MapSheetImage, FilledSheetDrawn) {
  ScopedHeadlessServices services;
  RegisterExchangeClasses();
  RegisterBlockInterpretClasses();
  RegisterTextInterpretModule();
  RegisterStandardScriptModule();
  RegisterMapSheetClasses();
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sulka_sheetimg_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the creator reads it.
  std::ofstream(dir / "PLAN5.SAB", std::ios::binary) << Utf8ToCp1250(kTemplate);
  // Only the .SAB path is handed to the creator below; the collar script lies beside it under the
  // same base name.
  std::ofstream(dir / "PLAN5.M3C", std::ios::binary) << Utf8ToCp1250(kCollar);

  Owned<TSMO> smo(new TSMO());
  smo->LoadSheetList(std::string(SULKA_SOURCE_DIR) + "/data/MAPLSMO.TXT");
  TSMO_50* s50 = smo->FindSheetByAbbrev("2852");
  ASSERT_NE(s50, nullptr);
  // The sheets nest, and each level gets its detail created before it is searched for the next
  // finer one at the same point.
  s50->CreateDetail();
  // A 1:5000 sheet shifted onto the sample block, so the picture shows it.
  auto* s10 = s50->FindSheetAt(1, -720300, -1050100)->As<TSMO_10>();
  ASSERT_NE(s10, nullptr);
  s10->CreateDetail();
  auto* sheet = s10->FindSheetAt(1, -720300, -1050100)->As<TMapSpace>();
  ASSERT_NE(sheet, nullptr);

  Owned<TMapCreator> creator(new TMapCreator());
  creator->TemplateName = (dir / "PLAN5.SAB").string();
  creator->DataDirectory = std::string(SULKA_SOURCE_DIR) + "/data/samples/";
  creator->SetMapSpace(sheet);
  creator->DoIt();
  // From here out owns the desktop; desktop and view are plain pointers into it and must not
  // outlive it.
  Owned<TElement> out(creator->GetOutput());
  ASSERT_TRUE(out);
  auto* desktop = out->As<TDesktop>();
  ASSERT_NE(desktop, nullptr);
  TView* view = FindView(desktop, "SMO5");
  ASSERT_NE(view, nullptr);
  // The block lies in a corner of its sheet; look at it rather than at
  // the empty rest.
  view->SetModelCenterX(-720300);
  view->SetModelCenterY(-1050100);
  // Centre and scale must be set before GetModelRect is read for the view's device. At 1 : 2000
  // the 0.5 by 0.4 m box covers 1000 by 800 m of ground, about one metre a pixel.
  view->SetScale(2000);

  const TRectRec paper{desktop->GetMinX(), desktop->GetMinY(), desktop->GetMaxX(), desktop->GetMaxY()};
  Owned<TBitmapDevice> page(Device(static_cast<int32_t>(desktop->GetWidth() * kPixelsPerMetre),
                                   static_cast<int32_t>(desktop->GetHeight() * kPixelsPerMetre), paper));
  page->BeginDrawing();
  page->Clear();

  // The view: its model drawn by the standard script into a picture of its own.
  const int32_t vw = static_cast<int32_t>(view->GetWidth() * kPixelsPerMetre);
  const int32_t vh = static_cast<int32_t>(view->GetHeight() * kPixelsPerMetre);
  Owned<TBitmapDevice> viewDevice(Device(vw, vh, view->GetModelRect()));
  viewDevice->BeginDrawing();
  viewDevice->Clear();
  Owned<TUniversalMavelScriptCreator> scriptMaker(new TUniversalMavelScriptCreator());
  scriptMaker->DoIt();
  Owned<TUniversalInterpret> universal(new TUniversalInterpret());
  universal->SetScript(static_cast<TInterpretScript*>(scriptMaker->GetOutput()));
  universal->SetDevice(viewDevice.get());
  universal->SetInput(view->GetModel());
  universal->DoIt();
  // The interpret lets go of the device, which viewDevice owns and whose bitmap is still to be
  // copied.
  universal->SetDevice(nullptr);
  viewDevice->EndDrawing();
  TPageProjection* p = page->GetProjection();
  // Page rows count downwards, so the picture's top left corner is MinX with MaxY: 0.05 and 0.45
  // give column 100 and row h - 900.
  page->DrawDev(p->ModelXToPage(view->GetMinX()), p->ModelYToPage(view->GetMaxY()), viewDevice->GetBitmap());
  page->SetPen({0, 2, TPenStyle::psSolid});
  // Without a clear brush the frame, drawn after the picture, could fill over it.
  page->SetBrush({0, TBrushStyle::bsClear});
  page->FrameRect({view->GetMinX(), view->GetMinY(), view->GetMaxX(), view->GetMaxY()});

  // The collar texts, each centred in its box, as high as the box.
  Owned<TGeneralTextInterpret> texts(new TGeneralTextInterpret());
  texts->SetInsideClassName("TDesktop");
  texts->SetProcessClassName("TText");
  texts->PropText = "Text";
  texts->PropX = "CenterX";
  // For Titul the centre is 0.3, 0.52, which is pixel 600, h - 1040, and the box height of 0.02
  // makes 40 pixels.
  texts->PropY = "CenterY";
  texts->PropHeight = "Height";
  texts->ValFont = "DejaVu Sans";
  texts->AbsSize = true;
  texts->SetDevice(page.get());
  texts->SetInput(desktop);
  texts->DoIt();
  texts->SetDevice(nullptr);

  // A legend block with the sheet's name filled from the desktop's data.
  Owned<TGeneralFormatedTextBlockInterpret> legend(new TGeneralFormatedTextBlockInterpret());
  // Unlike the run above, the desktop itself is the processed element, and the inside class
  // matches nothing in it.
  legend->SetProcessClassName("TDesktop");
  legend->SetInsideClassName("TNoSuchClass");
  TFormatedTextBlock* block = legend->GetTextBlock();
  block->SetNewStyle(true);
  block->GetParagraphStyle()->TextHeight = 0.008;
  block->GetParagraphStyle()->LineHeight = 0.011;
  block->GetParagraphStyle()->FontName = "DejaVu Sans";
  block->GetParagraphStyle()->TextColor = 0x800000;
  block->SetNextParagraphName("a");
  block->GetActualParagraph()->Text = "Rozvrh: ";
  auto* name = new TVariableText();
  name->SetName("Name");
  // The variable text follows the fixed "Rozvrh: " in the same paragraph; paragraph b then starts
  // a new one.
  block->GetActualParagraph()->SetNextText(name);
  block->SetNextParagraphName("b");
  block->GetActualParagraph()->Text = "Měřítko 1 : 2000";
  legend->ValX = 0.06;
  // This point lies a centimetre inside the view's upper left corner, so the legend is drawn over
  // the map.
  legend->ValY = 0.44;
  legend->AbsSize = true;
  legend->SetDevice(page.get());
  legend->SetInput(desktop);
  legend->DoIt();
  legend->SetDevice(nullptr);
  page->EndDrawing();

  if (const char* save = std::getenv("SULKA_SAVE_IMAGES"))
    if (auto* qt = dynamic_cast<TQtBitmap*>(page->GetBitmap()))
      qt->Image().save(QString::fromStdString(std::string(save) + "/mapsheet.png"));

  // The view shows map drawing; the title line holds dark text pixels.
  TBitmap& bitmap = *page->GetBitmap();
  auto darkIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const TColor c = PixelAt(bitmap, x, y);
        // White sums to 765 and a grey of 200 in each channel to exactly 600, which no longer
        // counts; the legend's 0x800000 sums to 128 and does.
        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 600) ++n;
      }
    return n;
  };
  const int32_t h = bitmap.Height();
  // The view spans columns 100 to 1100 and rows h - 900 to h - 100; the range stays at least 10
  // pixels inside, so the frame's own black lines are not counted.
  EXPECT_GT(darkIn(110, h - 880, 1090, h - 110), 1000);   // the view
  EXPECT_GT(darkIn(110, h - 1060, 1090, h - 1010), 100);  // the title
  EXPECT_EQ(desktop->FindElementByName("Cas")->GetPropertyText("Text"), "10:30");

  // The same sheet through the program's own desktop drawing.
  RegisterDesktopInterpretModule();
  // Same size as the first page, which is what lets h be used again below.
  Owned<TBitmapDevice> whole(Device(static_cast<int32_t>(desktop->GetWidth() * kPixelsPerMetre),
                                    static_cast<int32_t>(desktop->GetHeight() * kPixelsPerMetre), paper));
  whole->BeginDrawing();
  whole->Clear();
  Owned<TDesktopInterpret> desk(new TDesktopInterpret());
  // Here the device is passed to Start, and Finish closes the run before the drawing ends.
  desk->Start(whole.get());
  desk->SetInput(desktop);
  desk->DoIt();
  desk->Finish();
  whole->EndDrawing();
  if (const char* save = std::getenv("SULKA_SAVE_IMAGES"))
    if (auto* qt = dynamic_cast<TQtBitmap*>(whole->GetBitmap()))
      qt->Image().save(QString::fromStdString(std::string(save) + "/mapsheet_desktop.png"));
  TBitmap& drawn = *whole->GetBitmap();
  int dark = 0;
  for (int32_t y = h - 880; y < h - 110; ++y)
    for (int32_t x = 110; x < 1090; ++x) {
      const TColor c = PixelAt(drawn, x, y);
      if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 600) ++dark;
    }
  // Nothing but the desktop interpret has drawn on this bitmap, so the dark pixels show that it
  // draws the view's content by itself.
  EXPECT_GT(dark, 1000);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
