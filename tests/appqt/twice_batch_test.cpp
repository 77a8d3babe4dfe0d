// Exports run twice in batch runs of the program on a copy of the sample
// project (the shipped data beside a link to the program): the second run
// of a command leaves every file it writes as the first left it, byte for
// byte: a shapefile with its dBASE table, the list workbooks (.xlsx), the
// dBASE tables converted from the Kev 98 Paradox tables and the map as a
// GeoTIFF raster with its world file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <tiffio.h>

#include "source_data.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::kSourceData;

std::string FileBytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the folder (relative name → bytes).
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = FileBytesOf(e.path());
  return files;
}

class TwiceBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    program = fs::path(SULKA_PROGRAM).parent_path().parent_path() / ("sulka-twice-" + std::to_string(::getpid()));
    fs::remove_all(program);
    fs::copy(kSourceData, program, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(kSourceData / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), program / font.path().filename());
    fs::create_hard_link(SULKA_PROGRAM, program / "sulka");
  }
  void TearDown() override { fs::remove_all(program); }

  // The script text (UTF-8, written in code page 1250 as the program's
  // scripts are) run in batch on the sample; false when the run failed, its
  // output in output.
  bool Run(const std::string& text, std::string& output) {
    std::ofstream(program / "beh.txt", std::ios::binary) << text << "CLOSE()\n";
    const std::string convert =
        "iconv -f UTF-8 -t CP1250 '" + (program / "beh.txt").string() + "' > '" + (program / "beh.zof").string() + "'";
    if (std::system(convert.c_str()) != 0) return false;
    const fs::path out = program / "vystup.txt";
    const std::string command = "cd '" + program.string() + "' && HOME='" + program.string() + "' XDG_CONFIG_HOME='" +
                                (program / "config").string() +
                                "' QT_QPA_PLATFORM=offscreen ./sulka --batch samples/VRANOV.FPR beh.zof > '" +
                                out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    output = FileBytesOf(out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  fs::path program;
};

// The sample's ÚSES areas as a shapefile with a table of their areas and
// record numbers.
constexpr const char* kShapeExport = R"(tvurce : TModelScriptCreator
stavitel : TModelByScriptCreator
vrstvy : TRectEntity
vrstva : TRectEntity
vystup : TExportSHPFile
m : INTEGER
tvurce = CREATE(ModelScriptCreator)
tvurce.DataDirectory = WORLD.MainTool.Project.DataDirectory
tvurce.NextLayer = 'ARE=USES_P.shp'
tvurce.DOIT()
stavitel = CREATE(ModelByScriptCreator)
stavitel.Compatibility30 = 'TRUE'
stavitel.Input = tvurce.Output
stavitel.DOIT()
vrstvy = stavitel.Output
FOR x IN vrstvy
  IF m = 0 THEN
    vrstva = x
    m = 1
  END
END
vystup = CREATE(TExportSHPFile)
vystup.Layer = vrstva
vystup.FileName = 'vystupy\uses_plochy.shp'
vystup.ExportDBF = 'TRUE'
vystup.NextFieldDef = 'PLOCHA,N,14,2'
vystup.NextFieldDef = 'CISLO,N,10,0'
vystup.TransferModel.NextNameIsValue = 'G_Area=PLOCHA'
vystup.TransferModel.NextNameIsValue = 'RecNo=CISLO'
vystup.DOIT()
)";

// Every Paradox table of the Kev 98 sample unit as a dBASE table, in a
// folder given relative to the unit's.
constexpr const char* kDbaseConversion = R"(prevod : TConvert_DB_to_DBF_InDirectory
prevod = CREATE(TConvert_DB_to_DBF_InDirectory)
prevod.Directory = 'samples\kev98\ZDROJ'
prevod.OutDirectory = 'vystupy\dbf'
prevod.DOIT()
)";

// The sample map drawn as "Export rastru" draws it once its dialog is
// answered: the whole map in a window of its own, 1 m a pixel, a colour
// GeoTIFF with LZW compression and its world file.
constexpr const char* kRasterExport = R"(nahraj : TLoad
okno : TGraphicForm
vykres : TInterpret
export : TRasTest
nahraj = CREATE(Load)
nahraj.FileName = 'samples\VRANOV.fnr'
nahraj.DOIT()
ACTIVEELEMENT = WORLD
CREATEELEMENT(GraphicForm, RASTR)
okno = FINDELEMENTBYNAME(RASTR)
okno.InterpretScript = UniversalMavelScriptCreator()
okno.DOIT()
okno.Input = nahraj.Output
okno.ViewAll = 'TRUE'
export = CREATE(RasTest, ExportRastru)
vykres = okno.Interpret
export.Interpret = vykres
export.FileName = 'vystupy\mapa.tif'
export.PixelSizeH = '1'
export.PixelSizeV = '1'
export.ByModel = 'FALSE'
export.Rastyp = '1'
export.Compress = '5'
export.DOIT()
)";

TEST_F(TwiceBatch, ACommandRunTwiceWritesWhatItWroteOnce) {
  struct Case {
    const char* name;
    std::string script;
    const char* folder;  // under the program folder: what the command writes
    const char* file;    // one file it must have written
  };
  const Case cases[] = {
      {"shapefile with its dBASE table", kShapeExport, "vystupy", "uses_plochy.dbf"},
      {"dBASE tables from the Kev 98 tables", kDbaseConversion, "samples/kev98/ZDROJ/vystupy", "dbf/LHC.DBf"},
      {"list by parcel (.xlsx)", "CALL(Soupisy_PodleParcel.zof)\n", "samples/vypocty", "Soupis parcel.xlsx"},
      {"list by parcel group (.xlsx)", "CALL(Soupisy_PodleSkupin.zof)\n", "samples/vypocty",
       "Soupis parcel podle skupin.xlsx"},
      {"land-use lists (.xlsx)", "CALL(Soupisy_Kultury.zof)\n", "samples/vypocty", "Kultury.xlsx"},
      {"raster export (GeoTIFF with its world file)", kRasterExport, "vystupy", "mapa.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(program / c.folder);
    // Empty, not missing: the raster export writes into a folder that is
    // there, as its dialog offers only such.
    fs::create_directories(program / c.folder);
    std::string output;
    ASSERT_TRUE(Run(c.script, output)) << output;
    const auto once = FilesUnder(program / c.folder);
    ASSERT_EQ(once.count(c.file), 1u) << output;
    ASSERT_TRUE(Run(c.script, output)) << output;
    const auto twice = FilesUnder(program / c.folder);
    ASSERT_EQ(twice.size(), once.size());
    for (const auto& [name, bytes] : once) {
      auto it = twice.find(name);
      ASSERT_NE(it, twice.end()) << name;
      EXPECT_TRUE(it->second == bytes) << name << " differs after the second run";
    }
  }
}

// The window a script opens has a size before anything shows it: the
// whole-map view fitted in it covers the sample's map, and the raster
// drawn from that view covers it too, a pixel a metre, no larger than the
// view (not a square of thousands of pixels starting inside the map).
TEST_F(TwiceBatch, TheRasterOfAScriptsWindowCoversTheMap) {
  fs::create_directories(program / "vystupy");
  std::string output;
  ASSERT_TRUE(Run(kRasterExport, output)) << output;
  TIFF* tiff = TIFFOpen((program / "vystupy" / "mapa.tif").string().c_str(), "r");
  ASSERT_NE(tiff, nullptr) << output;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFClose(tiff);
  std::istringstream world(FileBytesOf(program / "vystupy" / "mapa.tfw"));
  double pixelX = 0, skew1 = 0, skew2 = 0, pixelY = 0, centreX = 0, centreY = 0;
  ASSERT_TRUE(world >> pixelX >> skew1 >> skew2 >> pixelY >> centreX >> centreY);
  ASSERT_DOUBLE_EQ(pixelX, 1);
  ASSERT_DOUBLE_EQ(pixelY, -1);
  const double minX = centreX - 0.5, maxY = centreY + 0.5;
  const double maxX = minX + width, minY = maxY - height;
  // The sample map's lines and areas; a fitted view may cut less than a
  // pixel off a side.
  const double mapMinX = -720620, mapMinY = -1050230, mapMaxX = -719980, mapMaxY = -1049960;
  EXPECT_LT(minX, mapMinX + 1);
  EXPECT_GT(maxX, mapMaxX - 1);
  EXPECT_LT(minY, mapMinY + 1);
  EXPECT_GT(maxY, mapMaxY - 1);
  // The view is the window's: the map fills it along one side.
  EXPECT_LT(width, 2 * (mapMaxX - mapMinX));
  EXPECT_LT(height, 2 * (mapMaxX - mapMinX));
}

}  // namespace
}  // namespace sulka
