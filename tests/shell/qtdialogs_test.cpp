// The shell's dialogs and windows under Qt on the offscreen platform: each
// is shown and grabbed to a PNG as the user would see it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "render/drawing/strokefont.h"
#include "shell/explorer.h"
#include "shell/projectdialog.h"
#include "shell/propertyeditor.h"
#include "shell/qt/shellqt.h"
#include "shell/selectdir.h"
#include "shell/textdialog.h"
#include "shell/windowing.h"
#include "shell_fixture.h"
#include "support/qt/rununtil.h"
#include "ui/qt/elidinglabel.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {

// An element with a property name longer than the name column's design width.
class TLongNamed : public TOwnerEntity {
  SULKA_CLASS(TLongNamed, TOwnerEntity)
 public:
  TLongNamed() = default;
  std::string Folder;
};

SULKA_DEFINE_CLASS(TLongNamed, "ShellTests") {
  b.String<&TLongNamed::Folder, &TLongNamed::Folder>("ExternalParcelDirectoryOfTheOwnersOffice");
}

namespace {

class QtShellDialogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Services().Install(QtShellServices());
  }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
  // Checks the picture: the size of the window and more than one colour.
  static void Look(const std::string& png, int minWidth, int minHeight) {
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull()) << png;
    EXPECT_GE(img.width(), minWidth);
    EXPECT_GE(img.height(), minHeight);
    const QRgb first = img.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < img.height() && !varied; y += 3)
      for (int x = 0; x < img.width() && !varied; x += 3) varied = img.pixel(x, y) != first;
    EXPECT_TRUE(varied) << png;
  }
  // Queues an answer that grabs the shown form and ends with the result.
  void GrabRun(const std::string& name, int32_t result, bool& grabbed) {
    driver->Queue().Do([name, &grabbed](IForm& f) { grabbed = f.GrabToFile(Png(name)); }).Result(result);
  }
};

TEST_F(QtShellDialogsTest, ModalDialogsShowTheirControls) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "sulka_qtdialogs";
  std::filesystem::create_directories(folder / "Lesy");
  Owned<TTextStyles> styles = MakeOwned<TTextStyles>();
  auto* style = new TBGITextStyle();
  style->Druh = 5;
  style->SetName("Popis");
  styles->SetNextElement(style);
  struct Row {
    const char* name;
    int minWidth, minHeight;
    std::function<void()> run;
  };
  const Row rows[] = {
      {"projectdialog", 434, 310,
       [&] {
         Owned<TLHCProjectDialog> d = MakeOwned<TLHCProjectDialog>();
         d->ProjectDirectory = folder.string();
         d->DoIt();
         EXPECT_EQ(d->Result, 2);
       }},
      {"selectdir", 316, 337,
       [&] {
         Owned<TSelectDirDialog> d = MakeOwned<TSelectDirDialog>();
         d->Directory = folder.string();
         d->DoIt();
         EXPECT_FALSE(d->result);
       }},
      {"textdialog", 170, 237,
       [&] {
         Owned<TSimpleTextDialog> d = MakeOwned<TSimpleTextDialog>();
         d->SetCaption("Starý");
         d->SetText("Hora 512");
         d->SetStyly(styles.get());
         d->SetStyl(5);
         d->DoIt();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool grabbed = false;
    GrabRun(row.name, 2, grabbed);
    row.run();
    EXPECT_TRUE(grabbed);
    if (grabbed) Look(Png(row.name), row.minWidth, row.minHeight);
  }
  std::filesystem::remove_all(folder);
}

// Words the user has to read whole: the explorer's view buttons, and the
// folder's path under the folder window's list, which spans the window.
TEST_F(QtShellDialogsTest, CaptionsAndTheFolderPathFitTheirControls) {
  auto* root = new TOwnerEntity();
  root->SetName("Svet");
  main->SetNextElement(root);
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  for (const char* name : {"BitBtn1", "SpeedButton1", "SpeedButton2", "SpeedButton3", "b_W"}) {
    auto* b = qobject_cast<QAbstractButton*>(WidgetOf(x->GetForm()->FindControl(name)));
    ASSERT_NE(b, nullptr) << name;
    // A button's frame takes a few pixels on either side of its text.
    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << name;
  }
  // A path longer than the window is wide: one line, its middle cut.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sulka_qtdialogs_path" /
                                       "lesni_hospodarsky_celek_Vranov_nad_Dyji" / "obnova_planu_2026" / "kev98";
  std::filesystem::create_directories(folder / "ZDROJ");
  int formWidth = 0, labelWidth = 0;
  std::string shown, hint;
  QString drawn;
  bool oneLine = false;
  driver->Queue()
      .Do([&](IForm& f) {
        QWidget* label = WidgetOf(f.FindControl("StatusBar"));
        formWidth = WidgetOf(&f)->width();
        labelWidth = label->width();
        shown = qobject_cast<QLabel*>(label)->text().toStdString();
        hint = label->toolTip().toStdString();
        auto* eliding = dynamic_cast<ElidingLabel*>(label);
        ASSERT_NE(eliding, nullptr);
        drawn = eliding->ShownText();
        oneLine = !eliding->wordWrap() && eliding->fontMetrics().height() <= eliding->contentsRect().height() &&
                  eliding->fontMetrics().horizontalAdvance(drawn) <= eliding->contentsRect().width();
      })
      .Result(2);
  Owned<TSelectDirDialog> d = MakeOwned<TSelectDirDialog>();
  d->Directory = (folder / "ZDROJ").string();
  d->DoIt();
  EXPECT_EQ(labelWidth, formWidth);
  EXPECT_EQ(shown, (folder / "ZDROJ").string());
  EXPECT_EQ(hint, shown);
  EXPECT_TRUE(oneLine) << drawn.toStdString();
  EXPECT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
  EXPECT_TRUE(drawn.startsWith("/") && drawn.endsWith("/ZDROJ")) << drawn.toStdString();
  std::filesystem::remove_all(folder.parent_path());
}

// The colour dialog is the window system's: it opens on the colour given,
// and what the user chooses there comes back as a system colour value; a
// cancelled dialog changes nothing.
TEST_F(QtShellDialogsTest, TheColourDialogIsTheWindowSystems) {
  struct Row {
    const char* name;
    bool accept;
    int32_t color;
    bool result;
  };
  const Row rows[] = {
      {"confirmed", true, 0x102030, true},
      {"cancelled", false, 0x3080F0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TFenra_ColorDialog> d = MakeOwned<TFenra_ColorDialog>();
    d->Color = 0x3080F0;
    QColor opened;
    bool answered = false;
    bool grabbed = false;
    // The dialog runs its own loop: a timer looks for it until it is shown.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* shown = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (!shown || answered) return;
      answered = true;
      opened = shown->currentColor();
      grabbed = shown->grab().save(QString::fromStdString(Png("colordialog")));
      if (!row.accept) {
        shown->reject();
        return;
      }
      shown->setCurrentColor(QColor(0x30, 0x20, 0x10));
      shown->accept();
    });
    timer.start();
    d->DoIt();
    timer.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(opened, QColor(0xF0, 0x80, 0x30));
    EXPECT_EQ(d->Color, row.color);
    EXPECT_EQ(d->Result, row.result);
    EXPECT_TRUE(grabbed);
    if (grabbed) Look(Png("colordialog"), 220, 150);
  }
}

// The explorer's tree as the user works it: filled from the start, opened
// and closed by its expand buttons, the context menu (with its separator)
// acting on the chosen row, and a drag carrying the dragged row's element.
// A double click on a row of the detail list opens its element in the tree
// (its children fill the list) and starts no editing; F2 edits the name.
TEST_F(QtShellDialogsTest, ADoubleClickOnAListRowOpensItsElement) {
  auto* root = new TOwnerEntity();
  root->SetName("Svet");
  main->SetNextElement(root);
  for (const char* name : {"Model", "Nastroje"}) {
    auto* kid = new TOwnerEntity();
    kid->SetName(name);
    root->SetNextElement(kid);
    auto* leaf = new TOwnerEntity();
    leaf->SetName(std::string("V ") + name);
    kid->SetNextElement(leaf);
  }
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  auto* list = qobject_cast<QTableWidget*>(WidgetOf(x->GetForm()->FindControl("ListView")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 3);
  ASSERT_EQ(list->item(2, 0)->text().toStdString(), "Nastroje");
  // The events of a double click as the window system sends them.
  const QPoint at = list->visualItemRect(list->item(2, 0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &twice);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
  // A cell being edited shows its line editor over the list.
  const auto editing = [&] {
    for (auto* e : list->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return true;
    return false;
  };
  EXPECT_FALSE(editing());
  ASSERT_NE(x->Selected(), nullptr);
  EXPECT_EQ(x->Selected()->text, "Nastroje");
  EXPECT_EQ(x->Selected()->parent, x->Roots()[0].get());
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->item(1, 0)->text().toStdString(), "V Nastroje");
  list->setCurrentCell(1, 0);
  QTest::keyClick(list, Qt::Key_F2);
  EXPECT_TRUE(editing());
  // The typed name renames the element, in the list and in the tree.
  TElement* leaf = root->GetElement(1)->AsEntity()->GetElement(0);
  const auto type = [&](const char* text) {
    QLineEdit* editor = nullptr;
    for (auto* e : list->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
  };
  type("Listy");
  EXPECT_TRUE(RunUntil([&] { return leaf->GetName() == "Listy"; })) << leaf->GetName();
  EXPECT_EQ(list->item(1, 0)->text().toStdString(), "Listy");
  x->Expand(x->Selected());
  ASSERT_EQ(x->Selected()->children.size(), 1u);
  EXPECT_EQ(x->Selected()->children[0]->text, "Listy");
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(x->GetForm()->FindControl("TreeView")));
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->findItems("Listy", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
  // An empty name is refused: the cell shows the element's name again.
  list->setCurrentCell(1, 0);
  QTest::keyClick(list, Qt::Key_F2);
  type("");
  EXPECT_TRUE(RunUntil([&] { return list->item(1, 0)->text() == "Listy"; }, 5000))
      << list->item(1, 0)->text().toStdString();
  EXPECT_EQ(leaf->GetName(), "Listy");
}

TEST_F(QtShellDialogsTest, ExplorerTreeOpensClosesAndActsOnTheChosenRow) {
  auto* root = new TOwnerEntity();
  root->SetName("Svet");
  main->SetNextElement(root);
  std::vector<TOwnerEntity*> kids;
  for (const char* name : {"Model", "Nastroje"}) {
    kids.push_back(new TOwnerEntity());
    kids.back()->SetName(name);
    root->SetNextElement(kids.back());
  }
  auto* leaf = new TOwnerEntity();
  leaf->SetName("Vrstva");
  kids[0]->SetNextElement(leaf);
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(x->GetForm()->FindControl("TreeView")));
  ASSERT_NE(tree, nullptr);
  // Each row as "name" indented by depth, "+" for an expand button.
  auto shape = [&] {
    std::vector<std::string> out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* it, int depth) {
      const bool button = it->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || it->childCount() > 0;
      out.push_back(std::string(static_cast<size_t>(depth), '.') + it->text(0).toStdString() +
                    (button && !it->isExpanded() ? "+" : ""));
      for (int i = 0; i < it->childCount(); ++i) walk(it->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
  };
  auto find = [&](const char* text) {
    const auto items = tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.front();
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> shape;
  };
  const Step steps[] = {
      {"filled from the start", [] {}, {"Svet+"}},
      {"root opened", [&] { tree->expandItem(find("Svet")); }, {"Svet", ".Model+", ".Nastroje"}},
      {"a child opened", [&] { tree->expandItem(find("Model")); }, {"Svet", ".Model", "..Vrstva", ".Nastroje"}},
      {"root closed", [&] { tree->collapseItem(find("Svet")); }, {"Svet+"}},
      {"opened again", [&] { tree->expandItem(find("Svet")); }, {"Svet", ".Model+", ".Nastroje"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    QApplication::processEvents();
    EXPECT_EQ(shape(), step.shape);
  }
  // The context menu acts on the chosen row.
  tree->setCurrentItem(find("Nastroje"));
  EXPECT_EQ(x->GetForm()->FindControl("StatusBar")->Caption(), "Nastroje (TOwnerEntity) R+");
  QAction* properties = nullptr;
  int separators = 0;
  for (QAction* a : tree->actions()) {
    if (a->text() == "Vlastnosti") properties = a;
    if (a->isSeparator()) {
      ++separators;
      EXPECT_EQ(a->text(), "");  // no dash drawn on the line
    } else {
      EXPECT_NE(a->text(), "-");
    }
  }
  EXPECT_EQ(separators, 1);
  EXPECT_EQ(x->GetForm()->FindControl("N1")->Caption(), "-");
  ASSERT_NE(properties, nullptr);
  main->seen.clear();
  properties->trigger();
  Deliver();
  ASSERT_EQ(main->seen.size(), 1u);
  EXPECT_EQ(main->seen[0].code, 63);
  EXPECT_EQ(main->seen[0].data, HandleOf(kids[1]));
  // A drag from a row carries that row's element.
  const QModelIndex model = tree->indexFromItem(find("Model"));
  std::unique_ptr<QMimeData> data(tree->model()->mimeData({model}));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DraggedElements(data.get()), std::vector<TElement*>{kids[0]});
  // So does a drag from a row of the detail list, below its caption row.
  tree->setCurrentItem(find("Svet"));
  auto* list = qobject_cast<QTableWidget*>(WidgetOf(x->GetForm()->FindControl("ListView")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 3);
  std::unique_ptr<QMimeData> row(list->model()->mimeData({list->model()->index(2, 0)}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(DraggedElements(row.get()), std::vector<TElement*>{kids[1]});
}

// The property editor opens wide enough for its longest name beside a value
// column of its design width, and its value column grows with the window.
TEST_F(QtShellDialogsTest, PropertyEditorFitsItsNamesAndGrowsItsValues) {
  struct Row {
    const char* name;
    std::function<TElement*()> make;
    bool widened;
  };
  const Row rows[] = {
      {"short names", [] { return static_cast<TElement*>(new TEditTarget()); }, false},
      {"a long name", [] { return static_cast<TElement*>(new TLongNamed()); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TElement* target = row.make();
    main->SetNextElement(target);
    auto* editor = new TObjectPropertyEditor();
    main->AddTool(editor);
    editor->SetInput(target);
    editor->DoIt();
    QApplication::processEvents();
    IControl* grid = editor->GetForm()->FindControl("sgAscProperties");
    auto* table = qobject_cast<QTableWidget*>(WidgetOf(grid));
    ASSERT_NE(table, nullptr);
    const int names = table->columnWidth(0);
    EXPECT_GE(names, 151);
    for (int r = 0; r < table->rowCount(); ++r)
      EXPECT_GT(names, table->fontMetrics().horizontalAdvance(table->item(r, 0)->text()));
    EXPECT_EQ(editor->GetWidth() > 337, row.widened);
    EXPECT_GE(table->columnWidth(1), 145);
    EXPECT_EQ(names + table->columnWidth(1) + 1, table->viewport()->width());
    const int values = table->columnWidth(1);
    editor->SetWidth(editor->GetWidth() + 120);
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), names);
    EXPECT_EQ(table->columnWidth(1), values + 120);
  }
}

TEST_F(QtShellDialogsTest, ExplorerAndPropertyEditorWindows) {
  auto* root = new TOwnerEntity();
  root->SetName("Model");
  main->SetNextElement(root);
  for (const char* name : {"Porosty", "Parcely", "Vrstvy"}) {
    auto* c = new TOwnerEntity();
    c->SetName(name);
    root->SetNextElement(c);
    c->SetNextElement(new TOwnerEntity());
  }
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  x->Expand(x->Roots()[0].get());
  x->SetViewStyle(TExplorer::kDetails);
  ASSERT_TRUE(x->GetForm()->GrabToFile(Png("explorer")));
  Look(Png("explorer"), 494, 368);
  // The user picks a row and opens another one.
  auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(x->GetForm()->FindControl("TreeView")));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  tree->setCurrentItem(tree->topLevelItem(0)->child(1));
  ASSERT_NE(x->Selected(), nullptr);
  EXPECT_EQ(x->Selected()->text, "Parcely");
  EXPECT_EQ(x->GetForm()->FindControl("StatusBar")->Caption(), "Parcely (TOwnerEntity) R+");
  tree->expandItem(tree->topLevelItem(0)->child(0));
  QApplication::processEvents();
  EXPECT_TRUE(x->Roots()[0]->children[0]->expanded);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(1));  // "Parcely" stays chosen

  auto* target = new TEditTarget();
  target->SetName("Porost 12a");
  target->Number = 12;
  main->SetNextElement(target);
  auto* editor = new TObjectPropertyEditor();
  main->AddTool(editor);
  editor->SetInput(target);
  editor->DoIt();
  ASSERT_TRUE(editor->GetForm()->GrabToFile(Png("propertyeditor")));
  Look(Png("propertyeditor"), 300, 300);
  // A double click on a value cell applies it (message 76).
  auto* table = WidgetOf(editor->GetForm()->FindControl("sgAscProperties"));
  ASSERT_NE(table, nullptr);
  IControl* grid = editor->GetForm()->FindControl("sgAscProperties");
  auto items = grid->Items();
  ASSERT_FALSE(items.empty());
  items[0] = "Number\t77";
  grid->SetItems(items);
  emit qobject_cast<QTableWidget*>(table)->cellDoubleClicked(0, 1);
  QApplication::processEvents();  // the double click's handler has returned
  Deliver();
  EXPECT_EQ(target->Number, 77);
}

}  // namespace
}  // namespace sulka::testing
