/*
 * Tests the way from a text template to a finished map sheet, and the guide that holds sheets and
 * drawings. A generator turns a .SAB file, its .MSI companion and included parts into a desktop;
 * the map creator then centres a view on the chosen sheet, reads the views' models and applies the
 * .M3C collar file. The fixtures write such files to a temporary folder, run a tool inside a
 * ReportScope and check both the elements and the reported messages. The guide tests cover order,
 * pruning, saving and ownership of its parts.
 */
#include "render/layout/mapsheettemplate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/mapsheets.h"
#include "platform/ui.h"
#include "render/layout/desktop.h"
#include "render/drawing/generalinterprets.h"
#include "render/layout/guide.h"
#include "render/models/modelscript.h"
#include "render/drawing/textmodel.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
const std::string kSampleData = std::string(SULKA_SOURCE_DIR) + "/data/samples/";
const std::string kSheetList = std::string(SULKA_SOURCE_DIR) + "/data/MAPLSMO.TXT";

// The sample block lies at model X -720620 .. -719980, Y -1050230 .. -1049960.
constexpr double kBlockX = -720300, kBlockY = -1050100;

// A 1:10000 sheet: the frame, a target view for 1:10000 sheets and a main
// view, collar texts, and a title part from an included template.
const char* kTemplate = R"(; list mapy
[TText]
Text=zahozen
END
[TDesktop]
Name=List
MinX=0
MinY=0
MaxX=1.15
MaxY=0.6
END
[TView]
Name=SMO10
MinX=0.05
MinY=0.05
MaxX=0.55
MaxY=0.45
ARE=VRANOV.BLK
@COLOR=12
LIN=VRANOV.BLK
END
[MavelView]
Name=MAIN
MinX=0.6
MinY=0.05
MaxX=1.1
MaxY=0.45
ARE=VRANOV.BLK
END
[TText]
Name=Nazev
MinX=0.05
MinY=0.5
MaxX=0.4
MaxY=0.52
END
[TText]
Name=Soused
MinX=0.05
MinY=0.46
MaxX=0.2
MaxY=0.48
END
[TText]
Name=Cas
MinX=0.45
MinY=0.46
MaxX=0.55
MaxY=0.48
END
[TText]
Name=Zpracoval
MinX=0.45
MinY=0.5
MaxX=0.55
MaxY=0.52
END
[TText]
Name=Smazat
END
[TText]
Name=Zustava
END
[DeskTopFile]
FileName=hlava.sab
DeltaY=0.55
END
)";

const char* kTitle = R"([TDesktop]
Name=Hlava
MinX=0
MinY=0
MaxX=0.7
MaxY=0.05
END
[TText]
Name=Titul
Text=Lesní hospodářský plán
MinX=0.2
MinY=0.01
MaxX=0.5
MaxY=0.04
END
)";

// Found through the template's base name, LIST10. ELEMENT0 is written in lower case while the
// element is called Smazat, so the removal has to ignore case; ELEMENT1 is left out, which ends
// the count before ELEMENT2.
const char* kCompanion = R"([INFOVIEW]
ARE_hranice=VRANOV.BLK
Scale=25000
[REMOVE]
ELEMENT0=smazat
ELEMENT2=Zustava
)";

// A value starting with !: comes from a path, ?: marks the text for the question step, and ?:!:
// does both. The colon in 10:30 is no prefix, and the quotes keep the blank at the end of 'List '.
// QUERYTEXTDLG stands last, when the texts it offers have been assigned.
const char* kCollar = R"(; popis listu
Nazev.Text = !:FINDELEMENTBYCLASS(TMapSpace).Jmeno
Soused.Text = ?:!:FINDELEMENTBYCLASS(TMapSpace).TopMSName
Cas.Text = 10:30
Zpracoval.Text = ?:'Lesní správa'
Name = 'List ' 
QUERYTEXTDLG
)";

class MapSheetTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sulka_msi_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Code page 1250 on disk, as the program's data folders hold them.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the path is returned.
    std::ofstream(p, std::ios::binary) << Utf8ToCp1250(text);
    return p.string();
  }
  std::string WriteSheetTemplate() {
    Write("hlava.sab", kTitle);
    Write("LIST10.MSI", kCompanion);
    Write("LIST10.M3C", kCollar);
    return Write("LIST10.SAB", kTemplate);
  }
  static std::string TextOf(TEntity* desktop, const char* name) {
    TElement* e = desktop->FindElementByName(name);
    auto* t = e ? e->As<TText>() : nullptr;
    return t ? t->Text : "<none>";
  }
  static std::vector<std::string> Texts(const ReportScope& scope) {
    std::vector<std::string> out;
    for (const ReportItem& r : scope.Reports()) out.push_back(r.text);
    return out;
  }
  // Walks model, layers and sources and adds up the element counts of the sources. A null model
  // gives 0, and layers or sources that are not entities are skipped, so a result above 0 means
  // that some source holds features.
  static int Features(TElement* model) {
    int n = 0;
    TEntity* m = model ? model->AsEntity() : nullptr;
    for (int i = 0; m && i < m->GetCount(); ++i)
      if (TEntity* layer = m->GetElement(i)->AsEntity())
        for (int j = 0; j < layer->GetCount(); ++j)
          if (TEntity* c = layer->GetElement(j)->AsEntity()) n += c->GetCount();
    return n;
  }

  // A member of the base fixture, so it is built before SetUp and outlives TearDown; elements
  // freed there still have their services.
  ScopedHeadlessServices services;
  fs::path dir_;
};

TEST_F(MapSheetTemplates, TemplateBecomesADesktop) {
  const std::string path = WriteSheetTemplate();
  Owned<TMSTemplateGenerator> generator(new TMSTemplateGenerator());
  generator->SetTemplateFile(path);
  // Shifts the whole desktop in X: its MinX 0 becomes 1 and the 0.05 of SMO10 becomes 1.05, as
  // checked below. DeltaY stays untouched.
  generator->DeltaX = 1;
  ReportScope scope;
  generator->DoIt();
  Owned<TElement> out(generator->GetOutput());
  ASSERT_TRUE(out);
  auto* desktop = out->As<TDesktop>();
  ASSERT_NE(desktop, nullptr);
  EXPECT_TRUE(Texts(scope).empty()) << Texts(scope).front();
  EXPECT_EQ(desktop->GetName(), "List");
  EXPECT_DOUBLE_EQ(desktop->GetMinX(), 1);
  // The text before the desktop is dropped; the companion removed "Smazat"
  // but not "Zustava" (its key does not follow an unbroken count).
  EXPECT_EQ(desktop->FindElementByName("Smazat"), nullptr);
  EXPECT_NE(desktop->FindElementByName("Zustava"), nullptr);
  // Comparing the complete list also fixes the order: the template's own elements, then the
  // included part, then the view that the companion adds.
  std::vector<std::string> names;
  for (int i = 0; i < desktop->GetCount(); ++i) names.push_back(desktop->GetElement(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"SMO10", "MAIN", "Nazev", "Soused", "Cas", "Zpracoval", "Zustava",
                                             "Hlava", "INFOVIEW"}));
  TView* smo10 = FindView(desktop, "SMO10");
  ASSERT_NE(smo10, nullptr);
  EXPECT_DOUBLE_EQ(smo10->GetMinX(), 1.05);
  // Keywords that are no property became the view's model script.
  TModelScript* script = smo10->FindModelScript();
  ASSERT_NE(script, nullptr);
  // Three lines, two layers: @COLOR=12 is an option of the ARE line above it and is not counted as
  // a layer.
  ASSERT_EQ(script->GetCount(), 2);
  EXPECT_EQ(script->Layer(0)->GetKind(), "ARE");
  EXPECT_TRUE(FindView(desktop, "MAIN")->Is<TMavelView>());
  // The included part, moved by its own offset and by the generator's.
  auto* title = desktop->FindElementByName("Hlava");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->Is<TDesktop>());
  auto* titleText = title->AsEntity()->FindElementByName("Titul")->As<TText>();
  EXPECT_EQ(titleText->Text, "Lesní hospodářský plán");
  // The part's own 0.01 plus the DeltaY 0.55 of the including section; the generator's shift acts
  // on X alone here.
  EXPECT_DOUBLE_EQ(titleText->GetMinY(), 0.56);
  // The companion's information view: a shortened layer key and a scale.
  TView* info = FindView(desktop, "INFOVIEW");
  ASSERT_NE(info, nullptr);
  EXPECT_DOUBLE_EQ(info->GetScale(), 25000);
  ASSERT_NE(info->FindModelScript(), nullptr);
  EXPECT_EQ(info->FindModelScript()->Layer(0)->GetKind(), "ARE");
}

// Fills the same template for a 1:10000 and a 1:5000 sheet. The scale of the sheet decides which
// view is centred on it: SMO10, made for 1:10000 sheets, for the first, and MAIN for the second.
TEST_F(MapSheetTemplates, TwoSheetsOfTheSampleMapFilled) {
  const std::string path = WriteSheetTemplate();
  Owned<TSMO> smo(new TSMO());
  smo->LoadSheetList(kSheetList);
  // Goes down the sheet system with one point inside the sample block: CreateDetail fills a
  // sheet's next level, then FindSheetAt with level 1 looks for the point in it. The sheets belong
  // to smo, which must outlive the loop.
  TSMO_50* sheet50 = smo->FindSheetByAbbrev("2852");
  ASSERT_NE(sheet50, nullptr);
  sheet50->CreateDetail();
  auto* sheet10 = sheet50->FindSheetAt(1, kBlockX, kBlockY)->As<TMapSpace>();
  ASSERT_NE(sheet10, nullptr);
  ASSERT_EQ(sheet10->GetScale(), 10000);
  sheet10->CreateDetail();
  auto* sheet5 = sheet10->FindSheetAt(1, kBlockX, kBlockY)->As<TMapSpace>();
  ASSERT_NE(sheet5, nullptr);
  ASSERT_EQ(sheet5->GetScale(), 5000);

  // The question step hands the asked texts to the dialog; this one answers.
  static std::vector<std::string> asked;
  asked.clear();
  Services().Set<VariableTextService>([](TEntity* texts) {
    for (int i = 0; i < texts->GetCount(); ++i) {
      auto* t = texts->GetElement(i)->As<TText>();
      // The text is recorded before it is answered, so the list shows what the dialog was offered.
      // Soused is left unanswered and must keep its text.
      asked.push_back(t->GetName() + "=" + t->Text);
      if (t->GetName() == "Zpracoval") t->Text = "Ing. Novák";
    }
  });

  struct Row {
    TMapSpace* sheet;
    const char* target;  // the view centred on the sheet
    double targetScale;
    double smo10Scale;
  };
  // For the 1:5000 sheet SMO10 is not the target, so its scale stays 0: neither the template nor
  // the filling gives it one.
  const std::vector<Row> rows = {{sheet10, "SMO10", 10000, 10000}, {sheet5, "MAIN", 5000, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sheet->GetName());
    asked.clear();
    Owned<TMapCreator> creator(new TMapCreator());
    creator->SetPropertyText("TemplateName", path);
    creator->SetPropertyText("DataDirectory", kSampleData);
    creator->SetMapSpace(row.sheet);
    ReportScope scope;
    creator->DoIt();
    Owned<TElement> out(creator->GetOutput());
    EXPECT_TRUE(Texts(scope).empty()) << Texts(scope).front();
    auto* desktop = out ? out->As<TDesktop>() : nullptr;
    EXPECT_NE(desktop, nullptr);
    if (!desktop) continue;
    EXPECT_EQ(desktop->GetDataElement(), row.sheet);
    TView* target = FindView(desktop, row.target);
    EXPECT_DOUBLE_EQ(target->GetModelCenterX(), row.sheet->GetCenterX());
    EXPECT_DOUBLE_EQ(target->GetModelCenterY(), row.sheet->GetCenterY());
    EXPECT_DOUBLE_EQ(target->GetScale(), row.targetScale);
    EXPECT_DOUBLE_EQ(FindView(desktop, "SMO10")->GetScale(), row.smo10Scale);
    // Every view read its model from the data folder.
    for (const char* view : {"SMO10", "MAIN"}) {
      SCOPED_TRACE(view);
      TElement* model = FindView(desktop, view)->GetModel();
      EXPECT_NE(model, nullptr);
      EXPECT_GT(Features(model), 0);
    }
    // The collar: a path, a time kept whole, asked texts without prefix.
    EXPECT_EQ(TextOf(desktop, "Nazev"), row.sheet->GetName());
    EXPECT_EQ(TextOf(desktop, "Cas"), "10:30");
    EXPECT_EQ(TextOf(desktop, "Zpracoval"), "Ing. Novák");
    EXPECT_EQ(TextOf(desktop, "Soused"), row.sheet->GetTopMSName());
    // Nazev and Cas carry no ?: prefix, so they must not appear among the asked texts; comparing
    // the whole list would show them.
    EXPECT_EQ(asked, (std::vector<std::string>{"Soused=" + row.sheet->GetTopMSName(), "Zpracoval=Lesní správa"}));
    EXPECT_EQ(desktop->GetName(), "List ");
  }
  // The sheets stay in their system.
  EXPECT_EQ(sheet50->FindSheetAt(1, kBlockX, kBlockY), sheet10);
}

// Two failures that must end differently: without a template file there is no output and no
// report, while a template without a fitting view still gives a desktop and one report.
TEST_F(MapSheetTemplates, MissingTemplateOrTargetView) {
  Owned<TMapSheetFiller> filler(new TMapSheetFiller());
  filler->SetInput(TStringElement::CreateNamed("TEMPLATE", (dir_ / "none.sab").string()));
  ReportScope scope;
  filler->DoIt();
  EXPECT_EQ(filler->GetOutput(), nullptr);
  EXPECT_TRUE(Texts(scope).empty());

  const std::string path = Write("bez.sab", "[TDesktop]\nName=D\nEND\n[TView]\nName=Jiny\nScale=2000\nEND\n");
  Owned<TUserMapSpace> sheet(new TUserMapSpace());
  sheet->SetName("Vlastní");
  sheet->SetScale(10000);
  // Inputs are told apart by what they are: this TEMPLATE string replaces the earlier one, and the
  // map space is taken as the sheet. The lookup below also shows that parameter names ignore case.
  filler->SetInput(TStringElement::CreateNamed("TEMPLATE", path));
  filler->SetInput(sheet.get());
  EXPECT_EQ(filler->Parameter("template"), path);
  filler->DoIt();
  Owned<TElement> out(filler->GetOutput());
  ASSERT_TRUE(out);
  EXPECT_EQ(Texts(scope), (std::vector<std::string>{"Pro Vlastní nebyl nalezen cílový pohled"}));
  EXPECT_DOUBLE_EQ(FindView(out.get(), "Jiny")->GetScale(), 2000);
}

// A file that is already being read must not be included again, directly or through another file.
// The generator stops there with one report and still delivers an output.
TEST_F(MapSheetTemplates, TemplatesIncludingThemselvesAreReported) {
  Write("a.sab", "[TDesktop]\nName=A\nEND\n[DeskTopFile]\nFileName=b.sab\nEND\n");
  Write("b.sab", "[TDesktop]\nName=B\nEND\n[DeskTopFile]\nFileName=a.sab\nEND\n");
  const std::string self = Write("self.sab", "[TDesktop]\nName=S\nEND\n[DeskTopFile]\nFileName=self.sab\nEND\n");
  struct Row {
    std::string file;
    std::string reported;
  };
  // From a.sab the part b.sab is read as usual; the repeat is b.sab's own line for a.sab, so a.sab
  // is the name in the report.
  const std::vector<Row> rows = {{self, "self.sab"}, {(dir_ / "a.sab").string(), "a.sab"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Owned<TMSTemplateGenerator> generator(new TMSTemplateGenerator());
    generator->SetTemplateFile(row.file);
    ReportScope scope;
    generator->DoIt();
    Owned<TElement> out(generator->GetOutput());
    EXPECT_TRUE(out);
    const std::vector<std::string> reports = Texts(scope);
    EXPECT_EQ(reports.size(), 1u);
    if (!reports.empty()) {
      EXPECT_EQ(reports[0].rfind("Šablona vkládá sama sebe: ", 0), 0u) << reports[0];
      EXPECT_NE(reports[0].find(row.reported), std::string::npos) << reports[0];
    }
  }
}

// Each row is one section or keyword that a template must not act on.
TEST_F(MapSheetTemplates, UnsafeTemplateLinesRefused) {
  const std::string marker = (dir_ / "ran.txt").string();
  // A script that would leave a file behind if anything ran it.
  const std::string script = Write("conf.zof", "PropText = 'ran'\n");
  struct Row {
    std::string section;
    std::string report;
  };
  // The messages separate three cases: a class that is not allowed in templates, an allowed class
  // with a property that is not, and a class or property name that is not registered. FileElement
  // shows that a class may be written without its T and is reported with it.
  const std::vector<Row> rows = {
      {"[FileElement]\nFileName=" + marker + "\nEND\n", "Šablona nesmí vytvářet element třídy TFileElement"},
      {"[TPlainTextBlock]\nFileName=" + script + "\nEND\n", "Šablona nesmí vytvářet element třídy TPlainTextBlock"},
      {"[TIniFileTool]\nFileName=" + marker + "\nValue=x\nEND\n", "Šablona nesmí vytvářet element třídy TIniFileTool"},
      {"[TCommandLine]\nFileName=" + script + "\nEND\n", "Šablona nesmí vytvářet element třídy TCommandLine"},
      {"[TSave]\nFileName=" + marker + "\nEND\n", "Šablona nesmí vytvářet element třídy TSave"},
      {"[TMapCreator]\nTemplateName=x\nEND\n", "Šablona nesmí vytvářet element třídy TMapCreator"},
      {"[TGeneralTextInterpret]\nName=gi\nFileName=" + script + "\nEND\n",
       "TGeneralTextInterpret: Nepovolená vlastnost FILENAME"},
      {"[TView]\nName=v\nReadModel=True\nEND\n", "TView: Nepovolená vlastnost READMODEL"},
      {"[TView]\nName=v\nModel=1\nEND\n", "TView: Nepovolená vlastnost MODEL"},
      {"[TText]\nName=t\nSaveToFile=" + marker + "\nEND\n", "TText: Neregistrovaná vlastnost SAVETOFILE"},
      {"[TNeniTakova]\nEND\n", "Neregistrovaný element: TNENITAKOVA"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.section);
    const std::string path = Write("unsafe.sab", "[TDesktop]\nName=D\nEND\n" + row.section);
    Owned<TMSTemplateGenerator> generator(new TMSTemplateGenerator());
    generator->SetTemplateFile(path);
    ReportScope scope;
    generator->DoIt();
    Owned<TElement> out(generator->GetOutput());
    EXPECT_TRUE(out);
    // Comparing the list demands exactly one report: the keywords of a refused section, such as
    // FileName and Value of TIniFileTool, are passed over without messages of their own.
    EXPECT_EQ(Texts(scope), std::vector<std::string>{row.report});
    EXPECT_FALSE(fs::exists(marker));
    // Only the TGeneralTextInterpret row has an element gi. Its class is allowed, so it exists,
    // and the empty PropText shows that conf.zof was not applied to it.
    if (TElement* gi = out ? out->AsEntity()->FindElementByName("gi") : nullptr) {
      EXPECT_EQ(gi->GetPropertyText("PropText"), "");
    }
  }
}

class CollarFiles : public MapSheetTemplates {
 protected:
  void SetUp() override {
    MapSheetTemplates::SetUp();
    desktop.reset(new TDesktop());
    desktop->SetName("D");
    for (const char* name : {"Nazev", "Popis"}) {
      auto* t = new TText();
      t->SetName(name);
      desktop->SetNextElement(t);
    }
    auto* gi = new TGeneralTextInterpret();
    gi->SetName("Info");
    desktop->SetNextElement(gi);
    auto* view = new TView();
    view->SetName("SMO10");
    desktop->SetNextElement(view);
  }
  void TearDown() override {
    desktop.reset();
    MapSheetTemplates::TearDown();
  }
  // Runs the lines as a collar file over the fixture's desktop and returns the messages. Changes
  // stay on the desktop, so later calls in the same test see them.
  std::vector<std::string> Run(const std::string& lines) {
    const std::string path = Write("c.m3c", lines);
    Owned<TMSCInterpret> collar(new TMSCInterpret());
    collar->SetName(path);
    collar->SetInput(desktop.get());
    ReportScope scope;
    collar->DoIt();
    EXPECT_EQ(collar->GetOutput(), desktop.get());
    std::vector<std::string> out;
    const std::string head = "Čtení souboru " + path + "\rChyba na řádku ";
    for (const std::string& t : Texts(scope)) out.push_back(t.rfind(head, 0) == 0 ? t.substr(head.size()) : t);
    return out;
  }
  Owned<TDesktop> desktop;
};

TEST_F(CollarFiles, AssignmentsAndTheirMessages) {
  struct Row {
    const char* line;
    const char* nazev;  // Nazev's text afterwards
    const char* message;
  };
  // A prefix counts only at the start, so x:y and 10:30 are plain text. No question step runs
  // here, so ?: stays: ?:!:FINDELEMENTBYNAME(Popis).Name becomes ?:Popis. When both sides are
  // unknown, as in Neco = Nikde, the right one is reported; the left name is reported once the
  // path on the right is found. A line without an equals sign is ignored.
  const std::vector<Row> rows = {
      {"Nazev.Text = Porost 12", "Porost 12", nullptr},
      {"NAZEV.Text = 'v uvozovkách'", "v uvozovkách", nullptr},
      {"Nazev.Text = 10:30", "10:30", nullptr},
      {"Nazev.Text = ?:10:30", "?:10:30", nullptr},
      {"Nazev.Text = x:y", "x:y", nullptr},
      {"Nazev.Text = !:Name", "D", nullptr},
      {"Nazev.Text = ?:!:FINDELEMENTBYNAME(Popis).Name", "?:Popis", nullptr},
      {"Nazev.Text = !:Nic.Nikde", "", "1: "},
      {"Nazev.Barva = 3", "", nullptr},  // a property the text lacks: skipped
      {"Chybi.Text = x", "", "1: neznámý objekt (Chybi)"},
      {"Neco = Nikde", "", "1: neznámý objekt (Nikde)"},
      {"NoSuchTool = FINDELEMENTBYNAME(Nazev)", "", "1: neznámá vlastnost (NoSuchTool)"},
      {"just a comment", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // The rows share one desktop; without clearing, a line that must change nothing would find the
    // text of the row before.
    desktop->FindElementByName("Nazev")->As<TText>()->Text.clear();
    const std::vector<std::string> messages = Run(row.line);
    EXPECT_EQ(TextOf(desktop.get(), "Nazev"), row.nazev);
    if (row.message) {
      EXPECT_EQ(messages.size(), 1u);
      if (!messages.empty()) {
        EXPECT_EQ(messages[0].rfind(row.message, 0), 0u) << messages[0];
      }
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
    }
  }
}

TEST_F(CollarFiles, ToolRunsAndListsOfTexts) {
  // An allowed tool runs on the element the path reaches: an interpret.
  EXPECT_TRUE(Run("TGeneralTextInterpret = FINDELEMENTBYNAME(Nazev)").empty());
  // A LIST value gives a list of texts to a list property.
  auto* list = new TStringListElement();
  list->SetName("Seznam");
  desktop->SetNextElement(list);
  auto* block = new TPlainTextBlock();
  block->SetName("Blok");
  desktop->SetNextElement(block);
  EXPECT_TRUE(Run("Blok.Lines = LIST:!:ELEMENT.Name").empty());
  // The two elements added above count as well, so the six names are Nazev, Popis, Info, SMO10,
  // Seznam and Blok, in desktop order.
  std::vector<std::string> expected;
  for (int i = 0; i < desktop->GetCount(); ++i) expected.push_back(desktop->GetElement(i)->GetName());
  EXPECT_EQ(block->LineTexts(), expected);
}

TEST_F(CollarFiles, QuestionStepOffersOnlyAskedTexts) {
  static std::vector<std::string> asked;
  asked.clear();
  Services().Set<VariableTextService>([](TEntity* texts) {
    for (int i = 0; i < texts->GetCount(); ++i) {
      auto* t = texts->GetElement(i)->As<TText>();
      asked.push_back(t->Text);
      t->Text = "odpověď " + t->GetName();
    }
  });
  // The step is written in lower case here and in capitals in kCollar; both must work. Popis has
  // no ?: and is not offered, although its value contains a colon.
  EXPECT_TRUE(Run("Nazev.Text = ?:!:Name\nPopis.Text = 10:30\nquerytextdlg\n").empty());
  EXPECT_EQ(asked, std::vector<std::string>{"D"});
  EXPECT_EQ(TextOf(desktop.get(), "Nazev"), "odpověď Nazev");
  EXPECT_EQ(TextOf(desktop.get(), "Popis"), "10:30");
  // The texts stay on the desktop.
  EXPECT_EQ(desktop->GetCount(), 4);
  // The dialog receives the asked texts in an entity other than the desktop; a single owner left
  // means that this entity has let go of them.
  EXPECT_EQ(desktop->FindElementByName("Nazev")->GetOwnersCount(), 1);
}

// Each row is a collar line that must not act.
TEST_F(CollarFiles, UnsafeCollarLinesRefused) {
  const std::string marker = (dir_ / "ran.txt").string();
  const std::string script = Write("conf.zof", "PropText = 'ran'\n");
  struct Row {
    std::string line;
    std::string message;
  };
  // Tools and properties are refused with different messages, which repeat the name as the line
  // spells it. TMSCInterpret is answered like an unknown name, so a collar file cannot start
  // another one.
  const std::vector<Row> rows = {
      {"TSave = FINDELEMENTBYNAME(Nazev)", "1: nepovolený nástroj (TSave)"},
      {"TCommandLine = FINDELEMENTBYNAME(Nazev)", "1: nepovolený nástroj (TCommandLine)"},
      {"TIniFileTool = FINDELEMENTBYNAME(Nazev)", "1: nepovolený nástroj (TIniFileTool)"},
      {"TMSCInterpret = FINDELEMENTBYNAME(Nazev)", "1: neznámá vlastnost (TMSCInterpret)"},
      {"Info.FileName = " + script, "1: nepovolená vlastnost (FileName)"},
      {"Info.SymbolsFile = " + marker, "1: nepovolená vlastnost (SymbolsFile)"},
      {"SMO10.ReadModel = True", "1: nepovolená vlastnost (ReadModel)"},
      {"SMO10.Model = !:FINDELEMENTBYNAME(Nazev)", "1: nepovolená vlastnost (Model)"},
      {"Info.Palette = 1", "1: nepovolená vlastnost (Palette)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(Run(row.line), std::vector<std::string>{row.message});
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(desktop->FindElementByName("Info")->GetPropertyText("PropText"), "");
    EXPECT_EQ(desktop->FindElementByName("SMO10")->As<TView>()->GetModel(), nullptr);
  }
}

TEST(Guide, PartsInOrderAndPruning) {
  ScopedHeadlessServices services;
  Owned<TGuide> guide(new TGuide());
  EXPECT_EQ(guide->GetName(), "Průvodce ");
  guide->SetName("jiný");
  EXPECT_EQ(guide->GetName(), "Průvodce ");
  TVectors* vectors = guide->GetVectors();
  ASSERT_NE(vectors, nullptr);
  EXPECT_EQ(vectors->GetName(), "Vektorová kresba průvodce");
  EXPECT_EQ(guide->GetUserMapSpaces()->GetName(), "Uživatelské mapové prostory");
  // The vectors were asked for before these two parts, yet have to stand behind them, so the order
  // does not follow the order of the calls.
  const int space = guide->IndexOf(guide->GetZMSpace()), zm = guide->IndexOf(guide->GetZM());
  EXPECT_LT(space, zm);
  EXPECT_LT(zm, guide->IndexOf(vectors));
  EXPECT_EQ(guide->GetZM()->GetName(), "ZM");

  guide->LoadSheetList(kSheetList);
  TSMO_50* sheet = guide->FindSheetByAbbrev("2852");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->Is<TGuidePage_50>());
  sheet->CreateDetail();
  auto* ten = sheet->FindSheetAt(1, kBlockX, kBlockY);
  ASSERT_TRUE(ten && ten->Is<TGuidePage_10>());
  static_cast<TGuidePage_10*>(ten)->CreateDetail();
  auto* five = static_cast<TGuidePage_10*>(ten)->FindSheetAt(1, kBlockX, kBlockY);
  ASSERT_TRUE(five && five->Is<TGuidePage_5>());
  static_cast<TMapSpace*>(five)->Selected = true;
  EXPECT_EQ(five->GetPropertyText("CIT"), "False");
  sheet->PruneSheets();
  // Only the selected 1:5000 page and the pages above it are left.
  EXPECT_EQ(sheet->FindSheetAt(2, kBlockX, kBlockY), five);
  EXPECT_EQ(static_cast<TGuidePage_10*>(ten)->Sheets().size(), 1u);
  EXPECT_EQ(sheet->Sheets().size(), 1u);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// A new guide already answers with parts of its own, so a null check alone would not show that the
// loaded ones were linked up; the named contents and the child count do.
TEST(Guide, PartsSurviveAnObjectFile) {
  ScopedHeadlessServices services;
  Owned<TGuide> guide(new TGuide());
  auto* drawing = new TOwnerEntity();
  drawing->SetName("čára");
  guide->GetVectors()->SetNextElement(drawing);
  auto* own = new TUserMapSpace();
  own->SetName("Můj list");
  guide->GetUserMapSpaces()->SetNextElement(own);
  const fs::path file = fs::temp_directory_path() / ("sulka_guide_" + std::to_string(::getpid()) + ".fnr");
  Owned<TSave> save(new TSave());
  save->SetPropertyText("FileName", file.string());
  save->SetInput(guide.get());
  save->DoIt();
  Owned<TLoad> load(new TLoad());
  load->SetPropertyText("FileName", file.string());
  load->DoIt();
  // Removed before the first ASSERT, which could leave the test early and the file behind.
  fs::remove(file);
  Owned<TElement> loaded(load->GetOutput());
  ASSERT_TRUE(loaded);
  auto* back = loaded->As<TGuide>();
  ASSERT_NE(back, nullptr);
  const int children = back->GetCount();
  ASSERT_NE(back->GetVectors(), nullptr);
  EXPECT_EQ(back->GetCount(), children);  // the loaded parts, no new ones
  ASSERT_EQ(back->GetVectors()->GetCount(), 1);
  EXPECT_EQ(back->GetVectors()->GetElement(0)->GetName(), "čára");
  ASSERT_EQ(back->GetUserMapSpaces()->GetCount(), 1);
  EXPECT_EQ(back->GetUserMapSpaces()->GetElement(0)->GetName(), "Můj list");
}

// Replacing a part frees the one held before only when it is the holder's
// own or nobody holds it; one another container keeps stays alive.
TEST(Guide, ReplacedPartsFreedOnlyWhenTheirs) {
  ScopedHeadlessServices services;
  Owned<TGuide> guide(new TGuide());
  Owned<TOwnerEntity> elsewhere(new TOwnerEntity());
  auto* kept = new TVectors();
  elsewhere->SetNextElement(kept);
  // A handle can still be looked up after its element is gone, which a pointer would not allow.
  const int32_t ownHandle = HandleOf(guide->GetVectors());
  guide->SetVectors(kept);
  EXPECT_EQ(ElementByHandle(ownHandle), nullptr);
  EXPECT_EQ(guide->GetVectors(), kept);
  guide->SetVectors(new TVectors());
  EXPECT_EQ(elsewhere->GetCount(), 1);
  EXPECT_EQ(elsewhere->GetElement(0), kept);

  Owned<TGeneralFormatedTextBlockInterpret> gi(new TGeneralFormatedTextBlockInterpret());
  auto* block = new TFormatedTextBlock();
  elsewhere->SetNextElement(block);
  const int32_t firstBlock = HandleOf(gi->GetTextBlock());
  gi->SetTextBlock(block);
  EXPECT_EQ(ElementByHandle(firstBlock), nullptr);
  gi->SetTextBlock(nullptr);
  EXPECT_EQ(elsewhere->GetElement(1), block);
  const int32_t loose = HandleOf(guide->GetVectors());
  guide->SetVectors(nullptr);  // nobody held that one: it goes
  EXPECT_EQ(ElementByHandle(loose), nullptr);
}

}  // namespace
}  // namespace sulka
