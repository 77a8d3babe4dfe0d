// The raster manipulator on a raster layer of the object model, on the page
// device of the editor tests (200 x 100 pixels about the model point
// (500, 300)), with the raster dialog answered by the dialog driver. The
// rasters are copies of small TIFF fixtures placed by world files written
// in a folder of the test's own; moves write their shifted copies there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "core/elements/message.h"
#include "editing/editors/rasterdialog.h"
#include "editing/editors/rastermanipulator.h"
#include "editor_fixture.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rastershift.h"
#include "exchange/raster/rasterstore.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "render/drawing/device.h"
#include "ui/widgets.h"
#include "ui/colourchooser.h"

namespace sulka::testing {

namespace {

namespace fs = std::filesystem;

// The fixtures are read and copied from here; the tests change their own copies in the temporary
// folder.
const std::string kFixtures = std::string(SULKA_SOURCE_DIR) + "/tests/data/raster/";
// A 20 x 20 grey GeoTIFF whose tags and world file disagree.
const std::string kGeoref = kFixtures + "shift_inconsistent_georef.tif";
// A 16 x 8 two-colour TIFF without placement.
const std::string kOneBit = kFixtures + "shift_empty1bit.tif";

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened reads as
// an empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content of an existing file, which the tests use to give a ready raster
// another world file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// An ASSERT cannot stand in a function that returns a value, so a file that does not parse marks
// the test as failed and the test goes on with what the parser left in w.
WorldFile ReadWorld(const std::string& path) {
  WorldFile w;
  std::string error;
  EXPECT_TRUE(ParseWorldFile(ReadText(path), w, error)) << path << ": " << error;
  return w;
}

// ---------------------------------------------------------------------------
// The copy's name and placement

TEST(RasterShift, NameTogglesItsPrefix) {
  // A name without the prefix gains shcit_, shcit_ becomes shcit1_, and shcit1_ goes back to
  // shcit_. Any other start, such as shcit11_, counts as no prefix. Just the start of the file
  // name is looked at, so a folder called shcit_ does not matter.
  struct Case {
    const char* path;
    const char* copy;
  } cases[] = {
      {"C:\\DATA\\mapa.tif", "C:\\DATA\\shcit_mapa.tif"},
      {"/data/shcit_mapa.tif", "/data/shcit1_mapa.tif"},
      {"/data/shcit1_mapa.tif", "/data/shcit_mapa.tif"},
      {"/data/shcit11_mapa.tif", "/data/shcit_shcit11_mapa.tif"},
      {"shcit_x", "shcit1_x"},
      {"/data/Šumava mapa.JPG", "/data/shcit_Šumava mapa.JPG"},
      {"/data/xshcit_a.tif", "/data/shcit_xshcit_a.tif"},
      {"/shcit_/a.tif", "/shcit_/shcit_a.tif"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftedRasterName(c.path), c.copy) << c.path;
  // Two moves come back to the first name.
  EXPECT_EQ(ShiftedRasterName(ShiftedRasterName("/d/shcit_a.tif")), "/d/shcit_a.tif");
}

TEST(RasterShift, WorldFileNameFollowsTheExtension) {
  // The world file's extension is the first and last letter of the image's extension and a w, in
  // the case of the original: tiff gives t, f and w. A single letter stands once, no extension
  // gives wld, and a dot in a folder's name does not count as one.
  struct Case {
    const char* image;
    const char* world;
  } cases[] = {
      {"/d/a.tif", "/d/a.tfw"}, {"/d/A.TIF", "/d/A.TFW"}, {"/d/a.jpg", "/d/a.jgw"}, {"/d/a.tiff", "/d/a.tfw"},
      {"/d/a.b", "/d/a.bw"},    {"/d/a", "/d/a.wld"},     {"/d.x/a", "/d.x/a.wld"},
  };
  for (const Case& c : cases) EXPECT_EQ(WorldFileNameFor(c.image), c.world) << c.image;
}

class RasterShiftFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder. The
    // path ends in a slash, so file names can be appended as they are.
    dir = (fs::temp_directory_path() / ("sulka_rastershift_" + std::to_string(::getpid()))).string() + "/";
    // Clears what a run with the same process id may have left when it ended before TearDown.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(RasterShiftFiles, CopyIsShiftedAndItsTagsAgreeWithItsWorldFile) {
  struct Case {
    // The shifts cover none at all, both signs, a large one and one far below the size of a pixel.
    double dx, dy;
  } cases[] = {{0, 0}, {12.5, -7.25}, {-1000, 2000}, {0.001, 0}};
  fs::copy_file(kGeoref, dir + "mapa s mezerou.tif");
  fs::copy_file(kFixtures + "shift_inconsistent_georef.tfw", dir + "mapa s mezerou.tfw");
  const std::string source = dir + "mapa s mezerou.tif";
  RasterInfo info;
  std::string error;
  // The info is read once and serves all the shifts, so each copy is made from the source's
  // placement and not from the previous copy's.
  ASSERT_TRUE(ReadRasterInfo(source, info, error)) << error;
  // The world file wins over the tags.
  const WorldFile before = ReadWorld(dir + "mapa s mezerou.tfw");
  EXPECT_DOUBLE_EQ(WorldFileOf(info).A, before.A);
  EXPECT_DOUBLE_EQ(WorldFileOf(info).C, before.C);
  EXPECT_DOUBLE_EQ(WorldFileOf(info).F, before.F);
  GeoTiffTags sourceTags;
  ASSERT_TRUE(ReadGeoTiffTags(source, sourceTags));
  // A tie point is six numbers: the raster position in the first three and the model position in
  // the last three. Indexes 3 and 4 are therefore the x and y compared below.
  ASSERT_EQ(sourceTags.Tiepoints.size(), 6u);
  EXPECT_DOUBLE_EQ(sourceTags.Tiepoints[3], 440720);
  RasterPixels original;
  ASSERT_TRUE(DecodeRaster(source, original, error)) << error;
  for (const Case& c : cases) {
    // The target has the same name in each round, so from the second shift on the call also has to
    // replace an existing copy.
    const std::string target = ShiftedRasterName(source);
    ASSERT_TRUE(WriteShiftedRaster(source, info, target, c.dx, c.dy, error)) << error;
    const WorldFile w = ReadWorld(WorldFileNameFor(target));
    EXPECT_DOUBLE_EQ(w.A, before.A);
    EXPECT_DOUBLE_EQ(w.E, before.E);
    EXPECT_DOUBLE_EQ(w.C, before.C + c.dx) << c.dx;
    EXPECT_DOUBLE_EQ(w.F, before.F + c.dy) << c.dy;
    GeoTiffTags tags;
    ASSERT_TRUE(ReadGeoTiffTags(target, tags));
    ASSERT_EQ(tags.Tiepoints.size(), 6u);
    // A world file gives the centre of the upper left pixel, the tie point its outer corner, half
    // a pixel away. With A = 2 and C = 101 the corner is at 100; E is negative, so subtracting
    // half of it moves up.
    EXPECT_DOUBLE_EQ(tags.Tiepoints[3], w.C - w.A / 2);
    EXPECT_DOUBLE_EQ(tags.Tiepoints[4], w.F - w.E / 2);
    ASSERT_GE(tags.PixelScale.size(), 2u);
    EXPECT_DOUBLE_EQ(tags.PixelScale[0], w.A);
    // The tags hold the pixel height as a positive number, while E is negative because rows run
    // downwards.
    EXPECT_DOUBLE_EQ(tags.PixelScale[1], -w.E);
    RasterPixels copied;
    ASSERT_TRUE(DecodeRaster(target, copied, error)) << error;
    // The decoded pixels are compared, not the bytes of the files, as the tags differ by design.
    EXPECT_EQ(copied.Data, original.Data);
    RasterInfo moved;
    ASSERT_TRUE(ReadRasterInfo(target, moved, error)) << error;
    EXPECT_NEAR(moved.OriginX, info.OriginX + c.dx, 1e-6);
    EXPECT_NEAR(moved.OriginY, info.OriginY + c.dy, 1e-6);
    // The source is untouched.
    GeoTiffTags again;
    ASSERT_TRUE(ReadGeoTiffTags(source, again));
    EXPECT_EQ(again.Tiepoints, sourceTags.Tiepoints);
  }
  // Runs after all the shifts, so a temporary file left by any of them would be found.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".sulka-tmp"), std::string::npos) << entry.path();
}

// However the source's placement was written (model coordinates, positive
// S-JTSK numbers, tags only), the copy lies where the source lay moved by
// the model shift.
TEST_F(RasterShiftFiles, CopyMovesByTheModelShiftWhateverTheSourcesConvention) {
  struct Case {
    const char* name;
    const char* world;  // nullptr: the tags alone
  } cases[] = {
      {"model.tif", "2\n0\n0\n-2\n-720001\n-1049999\n"},
      {"kladne.tif", "2\n0\n0\n-2\n720001\n1050001\n"},
      {"znacky.tif", nullptr},
  };
  for (const Case& c : cases) {
    const std::string source = dir + c.name;
    fs::copy_file(kGeoref, source);
    if (c.world) WriteText(WorldFileNameFor(source), c.world);
    RasterInfo info;
    std::string error;
    ASSERT_TRUE(ReadRasterInfo(source, info, error)) << c.name << ": " << error;
    // Without a placement the comparisons of the origins below would say nothing.
    ASSERT_TRUE(info.Georeferenced) << c.name;
    const std::string target = ShiftedRasterName(source);
    // The shift is in model coordinates: 30 to the right and 20 down. The origin must move by just
    // these signed amounts, also where the source's world file holds positive numbers and a plain
    // addition to them could go the wrong way.
    ASSERT_TRUE(WriteShiftedRaster(source, info, target, 30, -20, error)) << c.name << ": " << error;
    RasterInfo moved;
    ASSERT_TRUE(ReadRasterInfo(target, moved, error)) << c.name << ": " << error;
    EXPECT_NEAR(moved.OriginX, info.OriginX + 30, 1e-6) << c.name;
    EXPECT_NEAR(moved.OriginY, info.OriginY - 20, 1e-6) << c.name;
    EXPECT_NEAR(moved.PixelSizeX, info.PixelSizeX, 1e-12) << c.name;
    EXPECT_NEAR(moved.PixelSizeY, info.PixelSizeY, 1e-12) << c.name;
    // Without its world file the copy's tags alone put it there too.
    fs::remove(WorldFileNameFor(target));
    // The world file has just been removed, so this reading rests on the tags. Agreement with the
    // earlier reading shows that both placements of the copy mean the same spot.
    RasterInfo byTags;
    ASSERT_TRUE(ReadRasterInfo(target, byTags, error)) << c.name << ": " << error;
    EXPECT_NEAR(byTags.OriginX, moved.OriginX, 1e-6) << c.name;
    EXPECT_NEAR(byTags.OriginY, moved.OriginY, 1e-6) << c.name;
  }
}

TEST_F(RasterShiftFiles, FailuresLeaveWhatWasThere) {
  fs::copy_file(kGeoref, dir + "a.tif");
  // The six lines are A, the two turning terms, E, C and F. This gives one-unit pixels with the
  // centre of the upper left one at (0.5, 19.5).
  WriteText(dir + "a.tfw", "1\n0\n0\n-1\n0.5\n19.5\n");
  RasterInfo info;
  std::string error;
  ASSERT_TRUE(ReadRasterInfo(dir + "a.tif", info, error)) << error;
  // Over the source itself.
  EXPECT_FALSE(WriteShiftedRaster(dir + "a.tif", info, dir + "a.tif", 1, 1, error));
  EXPECT_FALSE(error.empty());
  // A target that cannot be replaced (a folder of that name): the folder
  // stays and no temporary file is left.
  fs::create_directories(dir + "shcit_a.tif/inside");
  // Cleared so that the message of the first failure cannot pass for one of the second.
  error.clear();
  EXPECT_FALSE(WriteShiftedRaster(dir + "a.tif", info, dir + "shcit_a.tif", 1, 1, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir + "shcit_a.tif/inside"));
  EXPECT_FALSE(fs::exists(dir + "shcit_a.tif.sulka-tmp"));
  // The target's world file must not appear either, as it would place an image that was never
  // written.
  EXPECT_FALSE(fs::exists(dir + "shcit_a.tfw"));
  EXPECT_EQ(ReadText(dir + "a.tfw"), "1\n0\n0\n-1\n0.5\n19.5\n");
  // A missing source.
  EXPECT_FALSE(WriteShiftedRaster(dir + "b.tif", info, dir + "shcit_b.tif", 1, 1, error));
}

// ---------------------------------------------------------------------------
// The manipulator and its dialog

class RasterManipulatorTest : public EditorTest {
 protected:
  // The layer is hung under the object model by the name RASTRY, which is the last part of the
  // path that Editor() sets as RasterLayerName. The base setup comes first because the page device
  // and the world are taken from it.
  void SetUp() override {
    EditorTest::SetUp();
    RegisterRasterClasses();
    dir = (fs::temp_directory_path() / ("sulka_rasman_" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    page = NewPageDevice();
    layer = new TRectEntity();
    layer->SetName("RASTRY");
    world->GetObjectModel()->SetNextElement(layer);
  }
  // The folder goes last, after the base teardown and the page device, because the rasters of the
  // model work on files in it.
  void TearDown() override {
    EditorTest::TearDown();
    page->Free();
    fs::remove_all(dir);
  }

  // Turns a page pixel into model coordinates. Page y grows downwards and model y upwards, so the
  // upper pixel of two gets the larger y.
  void Model(Px p, double& x, double& y) const { page->GetProjection()->PageToModelPoint(p.x, p.y, x, y); }

  // A copy of the grey fixture covering the pixels from the upper left
  // corner `from` to the lower right `to`.
  std::string MakeRaster(const std::string& name, Px from, Px to) {
    // The upper left corner fills x0 and y1, the lower right one x1 and y0, which makes both
    // differences below positive.
    double x0 = 0, y1 = 0, x1 = 0, y0 = 0;
    Model(from, x0, y1);
    Model(to, x1, y0);
    const std::string path = dir + name;
    fs::copy_file(kGeoref, path, fs::copy_options::overwrite_existing);
    WorldFile w;
    // The fixture is 20 pixels each way, so its pixels are stretched to fill the wanted box. From
    // {10, 10} to {50, 50} each raster pixel covers 2 x 2 page pixels.
    w.A = (x1 - x0) / 20;
    w.E = -(y1 - y0) / 20;
    // The world file wants the centre of the first pixel, so the corner is moved inwards by half a
    // pixel; E is negative, which moves y down.
    w.C = x0 + w.A / 2;
    w.F = y1 + w.E / 2;
    WriteText(WorldFileNameFor(path), WorldFileText(w));
    return path;
  }

  // The file name has to be set before SetActive, which opens the file. The raster is named by the
  // bare file name, unlike dropped rasters, whose name is the full path.
  TRaster* AddRaster(const std::string& path) {
    auto* r = new TRaster();
    r->SetFileName(path);
    r->SetName(fs::path(path).filename().string());
    r->SetActive(true);
    EXPECT_TRUE(r->GetActive()) << path << ": " << r->GetErrorText();
    layer->AddElement(r);
    return r;
  }

  // Device, layer name and dialog are set before Activate, and DeliverAll then empties the message
  // queue, so the counts of a test start from a settled editor.
  TRasterManipulator* Editor(bool withDialog = true) {
    auto* editor = NewEditor<TRasterManipulator>(false);
    editor->SetName("Rastry");
    editor->SetDevice(NewPageDevice());
    editor->RasterLayerName = "WORLD.ObjectModel.RASTRY";
    if (withDialog) editor->SetDialog(new TRasterDialog());
    editor->Activate();
    DeliverAll();
    return editor;
  }

  // Posts one message for each file and then one with an empty text, which marks the end of the
  // list.
  void Drop(TRasterManipulator* editor, const std::vector<std::string>& names) {
    for (const std::string& n : names) PostText(editor, MessageCode::DroppedFile, n, editor);
    PostText(editor, MessageCode::DroppedFile, "", editor);
    DeliverAll();
  }

  // Gives the protocol texts that reached the main receiver, in the order they came.
  std::vector<std::string> Protocol() const {
    std::vector<std::string> out;
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::ProtocolText)) out.push_back(s.text);
    return out;
  }

  std::string dir;
  TDevice* page = nullptr;
  TRectEntity* layer = nullptr;
};

TEST_F(RasterManipulatorTest, DroppedFilesBecomeRastersOrAreRefused) {
  const std::string a = MakeRaster("a.tif", {10, 10}, {50, 50});
  const std::string czech = MakeRaster("Žluťoučký kůň 1.tif", {60, 10}, {90, 40});
  fs::copy_file(kOneBit, dir + "bez umístění.tif");
  fs::create_directories(dir + "složka.tif");
  TRasterManipulator* editor = Editor();
  // Seven names give two rasters and three protocol lines: for the repeated file, the one without
  // placement and the missing one. The folder and the web address are passed over without a line.
  Drop(editor, {a, czech, a, dir + "bez umístění.tif", dir + "složka.tif", "http://example.org/a.tif",
                dir + "chybí.tif"});
  EXPECT_EQ(Names(layer), (std::vector<std::string>{a, czech}));
  EXPECT_EQ(editor->DroppedCount(), 0);  // the list ended
  const std::vector<std::string> protocol = Protocol();
  ASSERT_EQ(protocol.size(), 3u) << ::testing::PrintToString(protocol);
  EXPECT_EQ(protocol[0], "Raster: " + a + " just exists in model!");
  EXPECT_EQ(protocol[1], "Raster Manipulator: " + dir + "bez umístění.tif is not valid raster! ");
  EXPECT_EQ(protocol[2], "Raster Manipulator: " + dir + "chybí.tif is not valid raster! File not exists");
  // The whole list asks for one redraw, not one for each raster added.
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRestart)), 1);
  // The layer's box holds the rasters.
  EXPECT_TRUE(layer->ContainsRect(layer->GetElement(0)->As<TRectEntity>()->GetMinX(),
                                  layer->GetElement(1)->As<TRectEntity>()->GetMinY(),
                                  layer->GetElement(1)->As<TRectEntity>()->GetMaxX(),
                                  layer->GetElement(0)->As<TRectEntity>()->GetMaxY()));
}

TEST_F(RasterManipulatorTest, DroppedWithoutTheLayer) {
  TRasterManipulator* editor = Editor();
  // Changed after the editor was activated, so the test also shows that the layer is looked up
  // when the files arrive.
  editor->RasterLayerName = "WORLD.ObjectModel.NENI";
  Drop(editor, {MakeRaster("a.tif", {10, 10}, {50, 50})});
  EXPECT_EQ(Protocol(), (std::vector<std::string>{"Raster Manipulator: Entity WORLD.ObjectModel.NENI not found!"}));
}

TEST_F(RasterManipulatorTest, DamagedAndTurnedRastersAreRefused) {
  WriteText(dir + "poškozený.tif", "II*\0garbage");
  const std::string turned = MakeRaster("otočený.tif", {10, 10}, {50, 50});
  // Written over the world file that MakeRaster made. The second number is a turning term, and a
  // value other than zero there means a rotated or skewed image.
  WriteText(dir + "otočený.tfw", "1\n0.5\n0\n-1\n500\n300\n");
  const std::string flat = MakeRaster("nulový.tif", {10, 10}, {50, 50});
  // A pixel width of zero leaves the raster without any extent.
  WriteText(dir + "nulový.tfw", "0\n0\n0\n-1\n500\n300\n");
  TRasterManipulator* editor = Editor();
  Drop(editor, {dir + "poškozený.tif", turned, flat});
  EXPECT_EQ(layer->GetCount(), 0);
  const std::vector<std::string> protocol = Protocol();
  ASSERT_EQ(protocol.size(), 3u);
  for (const std::string& text : protocol) EXPECT_NE(text.find(" is not valid raster! File open error: "), std::string::npos) << text;
  // The lines follow the order of the drop, so the second belongs to the turned raster; its text
  // must name the world file, where the cause lies.
  EXPECT_NE(protocol[1].find("otočený.tfw"), std::string::npos) << protocol[1];
}

TEST(RasterDialogTexts, FollowTheNumbering) {
  const char* types[] = {"Binární rastr",          "8 bitový šedotónový rastr", "8 bitový barevný rastr",
                         "4 bitový šedotónový rastr", "4 bitový barevný rastr", "24 bitový barevný rastr",
                         "Neznámý"};
  // Numbers 0 to 5 have a text of their own; 6 is past them and gives the unknown text, as -1
  // does.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(RasterTypeText(i), types[i]) << i;
  EXPECT_EQ(RasterTypeText(-1), "Neznámý");
  const char* compressions[] = {"Nekomprimovaný", "Packbits", "CCITT Group 3", "CCITT Group 4",
                                "LZW",            "CCITT Group 3 modifikovaná", "Neznámá"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(RasterCompressionText(i), compressions[i]) << i;
}

// What one run of the dialog showed.
struct Shown {
  std::string file, type, compression, tiled, width, height, horizRes;
  bool rasterPage = false, allPage = false, rasterTab = false, next = false, colorEnabled = false;
  int32_t color = 0;
  std::string deleteCaption;
  std::string input;
};

// Copies the state of the controls while the form is open, so that it can be checked after the
// run. A missing label gives "?", which fails a later comparison; the pages, the buttons and the
// colour panel are used directly and have to be there.
Shown Look(IForm& f) {
  Shown s;
  auto text = [&](const char* name) {
    IControl* c = f.FindControl(name);
    return c ? c->Caption() : std::string("?");
  };
  s.file = text("l_File");
  s.type = text("l_RasTyp");
  s.compression = text("l_Compres");
  s.tiled = text("l_Tiled");
  s.width = text("l_PixelWidth");
  s.height = text("l_PixelHeight");
  s.horizRes = text("l_HorizRes");
  s.rasterPage = f.FindControl("ts_Raster")->Visible();
  s.allPage = f.FindControl("ts_All")->Visible();
  s.rasterTab = f.FindControl("tab_Raster")->Visible();
  s.next = f.FindControl("b_Next")->Enabled();
  s.colorEnabled = f.FindControl("p_Color")->Enabled();
  s.color = f.FindControl("p_Color")->Color();
  s.deleteCaption = text("b_Delete");
  return s;
}

TEST_F(RasterManipulatorTest, SeveralRastersUnderOneClickTopmostFirst) {
  // The raster added later lies higher. The first three boxes are nested and all hold the point
  // (80, 50); the fourth starts at x = 150 and must not be offered.
  AddRaster(MakeRaster("spodni.tif", {10, 10}, {120, 90}));
  AddRaster(MakeRaster("stredni.tif", {40, 20}, {110, 80}));
  AddRaster(MakeRaster("horni.tif", {60, 30}, {100, 70}));
  AddRaster(MakeRaster("vedle.tif", {150, 10}, {190, 90}));
  TRasterManipulator* editor = Editor();
  std::vector<Shown> shown;
  // The answers are queued before the click, as the dialog is run while the click is being
  // handled. The lambda takes shown by reference, so shown has to outlive the run.
  for (int i = 0; i < 3; ++i)
    driver->Queue().Expect("TRasterDialog_Form").Do([&](IForm& f) { shown.push_back(Look(f)); }).Result(kRasterResultNext);
  Run(editor, {ClickAt(80, 50)});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(fs::path(shown[0].file).filename(), "horni.tif");
  EXPECT_EQ(fs::path(shown[1].file).filename(), "stredni.tif");
  EXPECT_EQ(fs::path(shown[2].file).filename(), "spodni.tif");
  // Next is offered as long as another raster lies under the point, so it is off at the lowest
  // one.
  EXPECT_TRUE(shown[0].next);
  EXPECT_TRUE(shown[1].next);
  EXPECT_FALSE(shown[2].next);
  for (const Shown& s : shown) {
    EXPECT_TRUE(s.rasterPage);
    EXPECT_FALSE(s.allPage);
    EXPECT_TRUE(s.rasterTab);
    EXPECT_EQ(s.type, "8 bitový šedotónový rastr");
    EXPECT_EQ(s.compression, "Nekomprimovaný");
    EXPECT_EQ(s.tiled, "Ne");
    EXPECT_EQ(s.width, "20");
    EXPECT_EQ(s.height, "20");
    EXPECT_EQ(s.deleteCaption, "Odstranit rastr z modelu");
    // A grey raster is drawn in its own colours.
    EXPECT_FALSE(s.colorEnabled);
    EXPECT_EQ(s.color, kNoRasterColor);
  }
  // Next at the first raster ends the walk: three runs, nothing changed.
  EXPECT_EQ(driver->Runs().size(), 3u);
  EXPECT_EQ(layer->GetCount(), 4);
}

TEST_F(RasterManipulatorTest, TwoColourRasterTakesTheChosenColour) {
  const std::string path = dir + "dvoubarevný.tif";
  fs::copy_file(kOneBit, path);
  double x0, y0, x1, y1;
  Model({20, 20}, x0, y1);
  Model({52, 36}, x1, y0);
  // The image is 16 x 8 pixels on a box of 32 x 16 page pixels, so each pixel covers 2 x 2. Half a
  // pixel is then 1/32 of the width and 1/16 of the height, which moves the corner to the centre
  // of the first pixel.
  WriteText(dir + "dvoubarevný.tfw",
            WorldFileText({(x1 - x0) / 16, 0, 0, -(y1 - y0) / 8, x0 + (x1 - x0) / 32, y1 - (y1 - y0) / 16}));
  TRaster* raster = AddRaster(path);
  raster->Color = 0x0000FF;
  TRasterManipulator* editor = Editor();
  Shown seen;
  // The steps run in this order: Look reads the old colour before the click on the panel changes
  // it.
  driver->Queue()
      .Expect("TRasterDialog_Form")
      .Do([&](IForm& f) { seen = Look(f); })
      .Click("p_Color")
      .Result(kResultOK);
  AnsweringColourChooser colours;
  colours.answers = {0x008000};
  // The chooser is a local object, so it is registered just for the run and taken out again before
  // it goes out of scope.
  Services().Set<ColourChooserService>(&colours);
  Run(editor, {ClickAt(30, 30)});
  Services().Set<ColourChooserService>(nullptr);
  EXPECT_EQ(colours.asked, std::vector<int32_t>{0x0000FF});
  EXPECT_EQ(seen.type, "Binární rastr");
  EXPECT_TRUE(seen.colorEnabled);
  EXPECT_EQ(seen.color, 0x0000FF);
  EXPECT_EQ(raster->Color, 0x008000);
  // A change of one raster redraws its region; the changes made to all rasters at once are checked
  // against a full Redraw in the tests below.
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
  EXPECT_GE(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
}

TEST_F(RasterManipulatorTest, AnotherButtonOpensAllRastersAndDeletesThemAll) {
  AddRaster(MakeRaster("a.tif", {10, 10}, {50, 50}));
  AddRaster(MakeRaster("b.tif", {60, 10}, {90, 40}));
  TRasterManipulator* editor = Editor();
  editor->Directory = dir;
  Shown seen;
  std::string directory;
  driver->Queue().Expect("TRasterDialog_Form").Do([&](IForm& f) {
    seen = Look(f);
    directory = f.FindControl("ed_Directory")->Caption();
  }).Result(kRasterResultDelete);
  // The point lies on a.tif, and still the page of all rasters opens: the right button decides,
  // not what is under it. Delete then empties the whole layer.
  Run(editor, {RightAt(30, 30)});
  EXPECT_FALSE(seen.rasterPage);
  EXPECT_TRUE(seen.allPage);
  EXPECT_FALSE(seen.rasterTab);
  EXPECT_EQ(seen.deleteCaption, "Odstranit všechny rastry z modelu");
  EXPECT_EQ(directory, dir);
  EXPECT_EQ(layer->GetCount(), 0);
  EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 1);
}

TEST_F(RasterManipulatorTest, DeleteOneAndColourAll) {
  TRaster* a = AddRaster(MakeRaster("a.tif", {10, 10}, {50, 50}));
  // The dialog takes this raster out of the model below, so the pointer is not used after that
  // run.
  TRaster* b = AddRaster(MakeRaster("b.tif", {60, 10}, {90, 40}));
  TRasterManipulator* editor = Editor();
  driver->Queue().Expect("TRasterDialog_Form").Result(kRasterResultDelete);
  // The point lies in b.tif and outside a.tif, so Delete on the raster's own page removes b.tif
  // alone.
  Run(editor, {ClickAt(70, 20)});
  EXPECT_EQ(Names(layer), (std::vector<std::string>{"a.tif"}));
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
  (void)b;
  // On the page of all rasters OK gives every raster the colour of all.
  driver->Queue()
      .Expect("TRasterDialog_Form")
      .Do([](IForm& f) {
        // Changing the tab changes what the buttons mean: Delete now speaks of all rasters, and OK
        // uses the colour from p_AllColor.
        f.FindControl("tab_All")->Click();
        EXPECT_EQ(f.FindControl("b_Delete")->Caption(), "Odstranit všechny rastry z modelu");
        f.FindControl("p_AllColor")->SetColor(0x123456);
      })
      .Result(kResultOK);
  Run(editor, {ClickAt(20, 20)});
  EXPECT_EQ(a->Color, 0x123456);
  // The deletion before it sent a RedrawRegion, so this single Redraw comes from the colouring.
  EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 1);
}

TEST_F(RasterManipulatorTest, FolderLoadReplacesTheRastersAndReportsSkipsOnce) {
  AddRaster(MakeRaster("stary.tif", {10, 10}, {50, 50}));
  const std::string folder = dir + "složka rastrů/";
  fs::create_directories(folder + "podsložka");
  // MakeRaster writes into dir, so the image and its world file are both moved to the folder.
  // Moving one without the other would leave the raster without the placement made for it.
  auto make = [&](const std::string& name, Px from, Px to) {
    const std::string p = MakeRaster(name, from, to);
    fs::rename(p, folder + name);
    fs::rename(WorldFileNameFor(p), WorldFileNameFor(folder + name));
  };
  make("na stránce.tif", {10, 10}, {50, 50});
  // The page is 200 x 100 pixels from (0, 0), so a box with negative pixel coordinates lies wholly
  // off it.
  make("MIMO.TIF", {-400, -300}, {-300, -200});
  // This file and the next two are the three that the message counts as skipped. The text file and
  // the subfolder are left out without being reported.
  fs::copy_file(kOneBit, folder + "bez umístění.tif");
  WriteText(folder + "poškozený.tif", "II*\0x");
  WriteText(folder + "vlastní.ras", "RAS");
  WriteText(folder + "poznámka.txt", "text");
  TRasterManipulator* editor = Editor();
  editor->SetRastersForDeviceDirectory(folder);
  DeliverAll();
  // The raster that was there before is gone, and MIMO.TIF stands first although it was made
  // second.
  EXPECT_EQ(Names(layer), (std::vector<std::string>{"MIMO.TIF", "na stránce.tif"}));
  // The raster off the page is kept in the layer but not active, while the one on the page is.
  EXPECT_FALSE(layer->GetElement(0)->As<TRaster>()->GetActive());
  EXPECT_TRUE(layer->GetElement(1)->As<TRaster>()->GetActive());
  const std::vector<std::string> boxes = services.ui.Texts();
  // All the skipped files are told in one message box, not in one each.
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find("vynecháno 3 souborů"), std::string::npos) << boxes[0];
  for (const char* name : {"bez umístění.tif", "poškozený.tif", "vlastní.ras"})
    EXPECT_NE(boxes[0].find(name), std::string::npos) << name;
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRestart)), 1);
  // A folder that is not there changes nothing.
  services.ui.Clear();
  editor->SetRastersForDeviceDirectory(dir + "nikde");
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Adresář rastrů nelze najít"}));
  // The rasters already loaded stay: the folder is checked before the layer is emptied.
  EXPECT_EQ(layer->GetCount(), 2);
}

TEST_F(RasterManipulatorTest, FolderLoadFromTheDialogTakesTheColourOfAll) {
  const std::string folder = dir + "rastry/";
  fs::create_directories(folder);
  const std::string p = MakeRaster("a.tif", {10, 10}, {50, 50});
  fs::rename(p, folder + "a.tif");
  fs::rename(WorldFileNameFor(p), folder + "a.tfw");
  TRasterManipulator* editor = Editor();
  editor->Directory = folder;
  // "..." asks for the folder, starting at the one in the edit.
  driver->Queue()
      .Expect("TRasterDialog_Form")
      .Do([](IForm& f) { f.FindControl("p_AllColor")->SetColor(0x00FF00); })
      .Click("b_Directory")
      .Click("b_Load");
  // This answers the folder dialog opened from within the raster dialog. Its answer stands second
  // in the queue because the raster dialog opens first.
  driver->Queue().Expect("Výběr složky rastrů...").Result(1);
  Run(editor, {RightAt(30, 30)});
  std::vector<std::string> captions;
  for (const DialogRun& run : driver->Runs()) captions.push_back(run.caption);
  // A run is listed when it ends, so the inner folder dialog comes before the raster dialog that
  // opened it.
  EXPECT_EQ(captions, (std::vector<std::string>{"Výběr složky rastrů...", "Rastr"}));
  // The folder comes back from the chooser without the closing slash it was set with.
  EXPECT_EQ(editor->Directory, dir + "rastry");
  ASSERT_EQ(layer->GetCount(), 1);
  // The colour was set in the dialog before the load, and the raster loaded afterwards has it.
  EXPECT_EQ(layer->GetElement(0)->As<TRaster>()->Color, 0x00FF00);
}

TEST_F(RasterManipulatorTest, MoveByTwoPointsAlternatesBetweenTwoCopies) {
  const std::string path = MakeRaster("mapa.tif", {20, 20}, {60, 60});
  TRaster* raster = AddRaster(path);
  // The box before the move, kept as numbers because the raster changes its own when it takes over
  // the copy.
  const double minX = raster->GetMinX(), minY = raster->GetMinY();
  TRasterManipulator* editor = Editor();
  driver->Queue().Expect("TRasterDialog_Form").Click("b_Posun");
  Run(editor, {ClickAt(30, 30)});
  // Posun closes the dialog and puts the editor in the placing state, where the next click gives
  // the first point. The click that opened the dialog does not count as one.
  EXPECT_EQ(editor->EditState, 2);
  EXPECT_EQ(editor->Step(), 1);
  double x1, y1, x2, y2;
  // The expected shift is taken from the same two page points as the clicks, 40 pixels to the
  // right and 10 down, turned into model units.
  Model({30, 30}, x1, y1);
  Model({70, 40}, x2, y2);
  Run(editor, {ClickAt(30, 30), ClickAt(70, 40)});
  // Both points are given by now and the editor waits for the confirming click.
  EXPECT_EQ(editor->Step(), 3);
  // Nothing moves before the confirming click.
  EXPECT_EQ(raster->GetFileName(), path);
  // This click just confirms; it lies elsewhere, and the shift checked below still comes from the
  // first two points.
  Run(editor, {ClickAt(100, 90)});
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_EQ(raster->GetFileName(), dir + "shcit_mapa.tif");
  EXPECT_TRUE(raster->GetActive());
  EXPECT_NEAR(raster->GetMinX(), minX + (x2 - x1), 1e-9);
  EXPECT_NEAR(raster->GetMinY(), minY + (y2 - y1), 1e-9);
  // The move works on a copy, so the original file stays in the folder.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
  // Moved again: the other name, the first copy stays as it was.
  driver->Queue().Expect("TRasterDialog_Form").Click("b_Posun");
  // Four clicks: pick the raster, give the two points, confirm. After the first move the raster
  // covers (60, 30) to (100, 70), so it has to be picked at its new place.
  Run(editor, {ClickAt(75, 45), ClickAt(75, 45), ClickAt(65, 45), ClickAt(1, 1)});
  EXPECT_EQ(raster->GetFileName(), dir + "shcit1_mapa.tif");
  EXPECT_TRUE(fs::exists(dir + "shcit_mapa.tif"));
  // And back to the first name.
  driver->Queue().Expect("TRasterDialog_Form").Click("b_Posun");
  // The raster now shows the shcit1_ copy, so the older shcit_ file is free to be replaced, and
  // repeated moves need no more than these two names.
  Run(editor, {ClickAt(65, 45), ClickAt(65, 45), ClickAt(66, 45), ClickAt(1, 1)});
  EXPECT_EQ(raster->GetFileName(), dir + "shcit_mapa.tif");
  EXPECT_TRUE(services.ui.Texts().empty()) << ::testing::PrintToString(services.ui.Texts());
}

TEST_F(RasterManipulatorTest, RightClickDropsThePlacing) {
  const std::string path = MakeRaster("mapa.tif", {20, 20}, {60, 60});
  TRaster* raster = AddRaster(path);
  TRasterManipulator* editor = Editor();
  driver->Queue().Expect("TRasterDialog_Form").Click("b_Posun");
  // The first click opens the dialog, the second gives the first point of the move, and the right
  // click then drops it. The editor returns to its first state with no step kept, and the raster
  // keeps its file.
  Run(editor, {ClickAt(30, 30), ClickAt(30, 30), RightAt(40, 40)});
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_EQ(editor->Step(), 0);
  EXPECT_EQ(raster->GetFileName(), path);
}

TEST_F(RasterManipulatorTest, MoveNeverWritesOverAFileAnotherRasterShows) {
  TRaster* a = AddRaster(MakeRaster("a.tif", {20, 20}, {60, 60}));
  // This is the very name that a move of a.tif would write to, and here another raster of the
  // layer is using it.
  TRaster* copy = AddRaster(MakeRaster("shcit_a.tif", {100, 20}, {140, 60}));
  const std::string copyWorld = ReadText(dir + "shcit_a.tfw");
  TRasterManipulator* editor = Editor();
  // MoveRaster takes the two points directly, without clicks or dialog, and tells a refused move
  // by false and a message box.
  EXPECT_FALSE(editor->MoveRaster(a, 0, 0, 1, 1));
  const std::vector<std::string> boxes = services.ui.Texts();
  ASSERT_EQ(boxes.size(), 1u);
  // A search backwards that starts at position 0 can match there alone, so this checks how the
  // message begins and leaves the rest of its text open.
  EXPECT_EQ(boxes[0].rfind("Chyba posunu rastru!", 0), 0u) << boxes[0];
  // Both rasters stay as they were, active on their files.
  EXPECT_EQ(a->GetFileName(), dir + "a.tif");
  EXPECT_TRUE(a->GetActive());
  EXPECT_EQ(ReadText(dir + "shcit_a.tfw"), copyWorld);
  EXPECT_TRUE(copy->GetActive());
}

TEST_F(RasterManipulatorTest, RasterThatCannotBeOpenedIsNotMoved) {
  TRaster* a = AddRaster(MakeRaster("a.tif", {20, 20}, {60, 60}));
  TRasterManipulator* editor = Editor();
  // Made inactive before its file is removed, so the raster has to be opened again for the move,
  // and that is what fails.
  a->SetActive(false);
  fs::remove(dir + "a.tif");
  EXPECT_FALSE(editor->MoveRaster(a, 0, 0, 1, 1));
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{
                                     "S největší pravděpodobností nemáte nainstalované rastrové knihovny, tak je "
                                     "probůh nainstalujte!"}));
  // The refusal comes before any copy is written.
  EXPECT_FALSE(fs::exists(dir + "shcit_a.tif"));
}

TEST_F(RasterManipulatorTest, PublishedForScripts) {
  TRasterManipulator* editor = Editor();
  // Scripts reach these members by name, so renaming one breaks them without any compile error.
  for (const char* name : {"RasterLayerName", "Directory", "AuxDevice", "RastersForDevice",
                           "RastersForDeviceDirectory"})
    EXPECT_TRUE(editor->HasProperty(name)) << name;
  TRasterDialog* dialog = editor->GetDialog()->As<TRasterDialog>();
  for (const char* name : {"RasterLayer", "Color", "AllColor", "AllRasters", "Directory", "Next"})
    EXPECT_TRUE(dialog->HasProperty(name)) << name;
  // Set as text, the way a script does it. The caption of the Delete button follows at once,
  // though the dialog is not running.
  dialog->SetPropertyText("AllRasters", "TRUE");
  EXPECT_EQ(dialog->FindFormControl("b_Delete")->Caption(), "Odstranit všechny rastry z modelu");
  dialog->SetPropertyText("AllRasters", "FALSE");
  EXPECT_EQ(dialog->FindFormControl("b_Delete")->Caption(), "Odstranit rastr z modelu");
  EXPECT_EQ(dialog->FindFormControl("b_Directory")->Caption(), "...");
  EXPECT_EQ(dialog->FindFormControl("b_Load")->Caption(), "Z adresáře načíst rastry");
  EXPECT_EQ(dialog->FindFormControl("b_Posun")->Caption(), "Posun");
  EXPECT_EQ(dialog->FindFormControl("b_Next")->Caption(), "Další rastr ->");
  EXPECT_EQ(dialog->FindFormControl("tab_All")->Caption(), "Všechny &rastry");
  EXPECT_EQ(editor->GetPropertyText("AuxDevice").empty(), false);
}

}  // namespace

}  // namespace sulka::testing
