// The user's own dictionaries: the list kept per user, the manager window, and their articles
// after the entry, over dictionaries in memory.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/SelectionPopup.h"
#include "app/ShelfManager.h"
#include "entry/PageBuilder.h"
#include "shelf/ArticleSection.h"
#include "shelf/Shelf.h"
#include "shelf/ShelfSettings.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FakeDictionaries.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/PageZoom.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Returns the preset files or folder in place of a dialog, ignoring the parent and captions.
struct FakeChooser : ui::IFileChooser {
  QStringList files;
  QString folder;
  QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return files; }
  QString Folder(QWidget*, const QString&) override { return folder; }
};

// Converts a path to QString through its native string.
QString Local(const fs::path& p) { return QString::fromStdString(p.string()); }

// Creates parent folders and writes one byte. Each touched file is therefore 1 byte, which the
// size checks count on.
void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// SaveEntries replaces the whole list. Saving twice leaves two entries, and saving one leaves one.
// Every field reads back, including a non-ASCII path, the title, the headword count and the byte
// count.
TEST(ShelfSettingsTest, KeepsTheListInTheSettingsFileInOrder) {
  testsupport::TempWorkDir dir;
  const QString settings = Local(dir.path() / "settings.ini");
  EXPECT_TRUE(shelf::LoadEntries(settings).empty());
  std::vector<shelf::TShelfEntry> entries{
      {"/d/中文词典.mdx", true, "英汉双解", "MDict", 120000, 5 << 20},
      {"/d/b.ifo", false, "", "", 0, 0}};
  shelf::SaveEntries(settings, entries);
  shelf::SaveEntries(settings, entries);  // written again, not appended
  const std::vector<shelf::TShelfEntry> back = shelf::LoadEntries(settings);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].file, QStringLiteral("/d/中文词典.mdx"));
  EXPECT_EQ(back[0].title, QStringLiteral("英汉双解"));
  EXPECT_EQ(back[0].headwords, 120000u);
  EXPECT_EQ(back[0].bytes, 5u << 20);
  EXPECT_TRUE(back[0].enabled);
  EXPECT_EQ(back[1].file, QStringLiteral("/d/b.ifo"));
  EXPECT_FALSE(back[1].enabled);
  // A shorter list leaves nothing of the longer behind.
  shelf::SaveEntries(settings, {entries[1]});
  EXPECT_EQ(shelf::LoadEntries(settings).size(), 1u);
}

// Only .ifo and .mdx files count, in any letter case and in subfolders, while "c.IFO.bak" and
// notes.txt do not. DictionaryBytes sums a dictionary's companion files at one byte each: a.ifo,
// a.idx, a.dict.dz and res/p.png give 4, and B.MDX with B.mdd gives 2.
TEST(ShelfSettingsTest, FindsMdxAndIfoInAFolderAndBelowAndSumsTheirFiles) {
  testsupport::TempWorkDir dir;
  for (const char* name : {"d/a.ifo", "d/a.idx", "d/a.dict.dz", "d/res/p.png", "d/sub/B.MDX",
                           "d/sub/B.mdd", "d/notes.txt", "d/c.IFO.bak"}) {
    Touch(dir.path() / name);
  }
  const QStringList found = shelf::FindDictionaries(Local(dir.path() / "d"));
  ASSERT_EQ(found.size(), 2);
  EXPECT_TRUE(found[0].endsWith("d/a.ifo"));
  EXPECT_TRUE(found[1].endsWith("d/sub/B.MDX"));
  EXPECT_EQ(shelf::DictionaryBytes(found[0]), 4u);  // .ifo, .idx, .dict.dz and res/
  EXPECT_EQ(shelf::DictionaryBytes(found[1]), 2u);
}

// Characters GBK holds become GBK bytes, and others become decimal character references. A
// character outside the basic plane becomes one reference, not two.
TEST(ArticleSectionTest, GbkPageWithReferencesForWhatGbkLacks) {
  const struct {
    const char* text;
    std::string gbk;
  } cases[] = {{"go", "go"},
               {"去", "\xC8\xA5"},
               {"a\xE2\x98\x83"
                "b",
                "a&#9731;b"},                      // a snowman
               {"\xF0\x9F\x98\x80", "&#128512;"},  // outside the basic plane
               {"去\xF0\x9F\x98\x80去", "\xC8\xA5&#128512;\xC8\xA5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shelf::ToGbkWithReferences(QString::fromUtf8(c.text)), c.gbk) << c.text;
  }
}

TEST(ArticleSectionTest, LinksLookWordsUpAndPicturesComeFromTheDictionary) {
  const QString html = shelf::OurLinks(
      QStringLiteral("<a href=\"entry://go\">go</a> <a href='bword://take%20off'>t</a> "
                     "<a href=\"https://x.example/\">web</a> <img src=\"img/a b.png\"> "
                     "<IMG SRC=\"http://x.example/p.png\">"),
      7);
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"#go\""))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"#take%20off\""))) << html.toStdString();
  // Outside addresses are no link and no picture in our page; the link's text stays.
  EXPECT_FALSE(html.contains(QStringLiteral("x.example"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral(">web</a>"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("src=\"userres:7/img/a%20b.png\"")))
      << html.toStdString();
  EXPECT_EQ(shelf::FoldTarget(QStringLiteral("qinghe:fold:12")), 12);
  EXPECT_EQ(shelf::FoldTarget(QStringLiteral("go")), 0);
  EXPECT_EQ(shelf::FoldTarget(QStringLiteral("qinghe:fold:x")), 0);
}

// The built-in store has cat, go and went, and went's entry is a form of go. library.byTitle gives
// the articles of each dictionary, by the file's name without extension, for each word. Collins's
// cat carries a snowman to check references in the GBK page.
class ShelfArticlesTest : public AppTest {
 protected:
  ShelfArticlesTest() {
    testsupport::WriteFixtureStores(
        {{1, "cat", "<div C=\"trans\">n. 猫</div>"},
         {2, "go", "<div C=\"trans\">v. 去</div>"},
         {3, "went", "<div C=\"formof\"><a C=\"fw\" href=\"#go\">go</a> 的过去式</div>"}});
    WriteMarker();
    services.settingsFile = Local(dir_.path() / "settings.ini");
    services.openDictionary = library.Opener();
    services.files = &chooser;
    library.byTitle["oxford"]["cat"] = {
        {"cat", "<b>cat</b> 猫科动物 <a href=\"entry://go\">go</a>"}};
    library.byTitle["oxford"]["go"] = {{"go", "<b>go</b> oxford-go"}};
    library.byTitle["collins"]["cat"] = {{"cat", "collins-cat \xE2\x98\x83"}};
    library.byTitle["collins"]["zebra"] = {{"zebra", "collins-zebra"}};
    library.byTitle["longman"]["cat"] = {{"cat", "<p>longman-cat</p>"}};
  }

  // The files named exist, so their sizes can be read.
  QStringList Files(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names) {
      Touch(dir_.path() / "dicts" / name);
      out << Local(dir_.path() / "dicts" / name);
    }
    return out;
  }
  // Waits up to 20 s for opening to finish. It then runs pending events so that finished results
  // reach the widgets before checks.
  static void Settle(Tflexora& w) {
    QTRY_VERIFY_WITH_TIMEOUT(!w.Shelf().Busy(), 20000);
    QApplication::processEvents();
  }
  // The page on show, as the program wrote it (GBK).
  std::string Page() const { return ReadFile(LookupState.PagePath); }
  // Setting the search box's text looks the word up. Setting the same text twice in a row may not,
  // so tests type something else in between.
  static void Type(Tflexora& w, const char* text) { w.Edit1->setText(QString::fromUtf8(text)); }
  std::unique_ptr<Tflexora> WindowWith(std::initializer_list<const char*> names) {
    auto w = std::make_unique<Tflexora>(services);
    w->Shelf().AddFiles(Files(names));
    Settle(*w);
    return w;
  }

  // The articles of a dictionary read slowly, held until the gate opens.
  std::shared_ptr<FakeSlowReads> Slow(const char* title) {
    auto slow = std::make_shared<FakeSlowReads>();
    library.slowByTitle[title] = slow;
    return slow;
  }
  // Opens the gate when it goes, before the window that would wait for the read.
  struct OpenAtEnd {
    std::shared_ptr<FakeSlowReads> slow;
    ~OpenAtEnd() { slow->Open(); }
  };
  static constexpr const char* kPending = "正在读取词典的文章";

  FakeLibrary library;
  FakeChooser chooser;
};

// With no dictionaries added, the page is exactly the built-in entry, and a missing word leaves
// the page and list as they were. No opener is called, and no UserDictionaries group is written to
// the settings.
TEST_F(ShelfArticlesTest, WithoutDictionariesNothingChanges) {
  Tflexora w(services);
  EXPECT_EQ(w.Label7->text(), QStringLiteral("词典管理"));
  EXPECT_LT(w.Label7->x() + w.Label7->width(), w.Label6->x());
  Type(w, "cat");
  EXPECT_EQ(Page(),
            entry::ExpandMarkup(entry::BuildPage("cat", ui::Gbk("<div C=\"trans\">n. 猫</div>"))));
  // A word we lack stays silent, and the list keeps its rows.
  const int rows = w.ClientDataSet1->rowCount();
  const std::string page = LookupState.PagePath;
  Type(w, "zebra");
  EXPECT_EQ(LookupState.PagePath, page);
  EXPECT_EQ(w.ClientDataSet1->rowCount(), rows);
  EXPECT_TRUE(library.opened.empty());
  EXPECT_FALSE(fs::exists("settings.ini") && QSettings(services.settingsFile, QSettings::IniFormat)
                                                 .childGroups()
                                                 .contains(QStringLiteral("UserDictionaries")));
}

// Traced: after adding, the rows are oxford, bad, collins, longman. Removing row 1 leaves oxford,
// collins, longman. Moving longman up twice gives longman, oxford, collins, and unchecking row 2
// disables collins. Each change is saved at once. A new window lists all three but opens only the
// enabled ones, in list order.
TEST_F(ShelfArticlesTest, ManagerAddsOrdersDisablesAndRemovesAndTheListIsKept) {
  Tflexora w(services);
  w.Label7->clicked();
  app::TShelfManagerForm* m = w.ShelfManager();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->isVisible());
  // A second click shows the same manager rather than a new one.
  w.Label7->clicked();  // one window
  EXPECT_EQ(w.ShelfManager(), m);

  chooser.files = Files({"oxford.ifo", "bad.ifo"});
  m->AddFilesButton->click();
  Touch(dir_.path() / "folder/collins.mdx");
  Touch(dir_.path() / "folder/sub/longman.IFO");
  Touch(dir_.path() / "folder/readme.txt");
  chooser.folder = Local(dir_.path() / "folder");
  m->AddFolderButton->click();
  Settle(w);

  ASSERT_EQ(m->List->topLevelItemCount(), 4);
  const auto cell = [m](int row, int column) { return m->List->topLevelItem(row)->text(column); };
  EXPECT_EQ(cell(0, app::TShelfManagerForm::kTitle), QStringLiteral("oxford"));
  EXPECT_EQ(cell(0, app::TShelfManagerForm::kFormat), QStringLiteral("StarDict"));
  EXPECT_EQ(cell(0, app::TShelfManagerForm::kHeadwords), QStringLiteral("2"));
  EXPECT_EQ(cell(0, app::TShelfManagerForm::kSize), QStringLiteral("1 B"));
  EXPECT_EQ(cell(1, app::TShelfManagerForm::kState), QStringLiteral("无法读取"));
  EXPECT_TRUE(m->List->topLevelItem(1)
                  ->toolTip(app::TShelfManagerForm::kState)
                  .contains(QStringLiteral("已损坏")));
  EXPECT_EQ(cell(2, app::TShelfManagerForm::kTitle), QStringLiteral("collins"));
  EXPECT_EQ(cell(2, app::TShelfManagerForm::kFormat), QStringLiteral("MDict"));
  EXPECT_EQ(cell(3, app::TShelfManagerForm::kTitle), QStringLiteral("longman"));
  EXPECT_FALSE(m->Progress->isVisible());

  m->List->setCurrentItem(m->List->topLevelItem(1));
  m->RemoveButton->click();
  m->List->setCurrentItem(m->List->topLevelItem(2));  // longman
  m->UpButton->click();
  m->UpButton->click();
  EXPECT_EQ(cell(0, app::TShelfManagerForm::kTitle), QStringLiteral("longman"));
  m->List->topLevelItem(2)->setCheckState(app::TShelfManagerForm::kTitle, Qt::Unchecked);

  const std::vector<shelf::TShelfEntry> kept = shelf::LoadEntries(services.settingsFile);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_TRUE(kept[0].file.endsWith("folder/sub/longman.IFO"));
  EXPECT_TRUE(kept[1].file.endsWith("dicts/oxford.ifo"));
  EXPECT_TRUE(kept[2].file.endsWith("folder/collins.mdx"));
  EXPECT_FALSE(kept[2].enabled);
  EXPECT_EQ(kept[1].title, QStringLiteral("oxford"));

  // The next run lists them as kept, opening only those switched on.
  library.opened.clear();
  Tflexora again(services);
  Settle(again);
  ASSERT_EQ(again.Shelf().Items().size(), 3u);
  EXPECT_EQ(again.Shelf().Items()[2].entry.title, QStringLiteral("collins"));
  EXPECT_EQ(library.opened, (std::vector<std::string>{"longman.IFO", "oxford.ifo"}));
}

// The page holds the entry, then the dictionary count, then each dictionary's article in the
// user's order, and ends with kPageTail. A fold link with a dictionary's id hides its article and
// a second click brings it back. The search box keeps its word through both.
TEST_F(ShelfArticlesTest, ArticlesFollowTheEntryInTheUsersOrderAndFold) {
  auto w = WindowWith({"longman.ifo", "oxford.ifo", "collins.ifo"});
  Type(*w, "cat");
  std::string page = Page();
  const std::size_t entry = page.find(ui::Gbk("n. 猫"));
  const std::size_t count = page.find(ui::Gbk("3 部词典"));
  const std::size_t longman = page.find("longman-cat");
  const std::size_t oxford = page.find(ui::Gbk("猫科动物"));
  const std::size_t collins = page.find("collins-cat &#9731;");
  ASSERT_NE(collins, std::string::npos) << page;
  EXPECT_LT(entry, count);
  EXPECT_LT(count, longman);
  EXPECT_LT(longman, oxford);
  EXPECT_LT(oxford, collins);
  EXPECT_NE(page.find(">\xA8\x8B oxford</a>"), std::string::npos);  // "▼ oxford" on its bar
  EXPECT_EQ(page.find(entry::kPageTail), page.size() - entry::kPageTail.size());

  // Its bar folds a dictionary away and back; the others stay.
  const int id = w->Shelf().Items()[1].id;
  emit w->EmbeddedWB1->WordLinkClicked(QStringLiteral("qinghe:fold:%1").arg(id));
  page = Page();
  EXPECT_EQ(page.find(ui::Gbk("猫科动物")), std::string::npos);
  EXPECT_NE(page.find("oxford</a>"), std::string::npos);
  EXPECT_NE(page.find("longman-cat"), std::string::npos);
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("cat"));
  emit w->EmbeddedWB1->WordLinkClicked(QStringLiteral("qinghe:fold:%1").arg(id));
  EXPECT_NE(Page().find(ui::Gbk("猫科动物")), std::string::npos);

  // A switched-off dictionary is not asked.
  w->Shelf().SetEnabled(0, false);
  // Typing "ca" first makes "cat" a new look-up, so the page is built again without the disabled
  // longman.
  Type(*w, "ca");
  Type(*w, "cat");
  EXPECT_EQ(Page().find("longman-cat"), std::string::npos);
  EXPECT_NE(Page().find(ui::Gbk("2 部词典")), std::string::npos);
}

// Each way of reaching an entry must add the user's articles. "went" counts because its page shows
// go's entry, where oxford has an article.
TEST_F(ShelfArticlesTest, EveryWayOfShowingAnEntryBringsItsArticles) {
  auto w = WindowWith({"oxford.ifo"});
  const std::string oxfordGo = "oxford-go";
  const struct {
    const char* name;
    std::function<void()> show;
    const char* word;
  } ways[] = {
      {"typed", [&] { Type(*w, "go"); }, "go"},
      {"a form finds its word", [&] { Type(*w, "went"); }, "went"},
      {"quick search",
       [&] {
         w->r4->setChecked(true);
         w->eso->setText("go");
         w->Button1->click();
       },
       "go"},
      {"handed in", [&] { w->LookUpHandedIn(QStringLiteral("went")); }, "went"},
      {"a link in an article",
       [&] {
         Type(*w, "cat");
         emit w->EmbeddedWB1->WordLinkClicked(QStringLiteral("go"));
       },
       "go"},
      {"back", [&] { w->ToolButton3->click(); }, "went"},
  };
  for (const auto& way : ways) {
    way.show();
    EXPECT_EQ(LookupState.CurrentWord, way.word) << way.name;
    EXPECT_NE(Page().find(oxfordGo), std::string::npos) << way.name;
  }
}

// A word found only in a user dictionary becomes the current word with no entry id. The list's
// rows are not replaced, and no dialog is shown.
TEST_F(ShelfArticlesTest, AWordOnlyTheUsersDictionariesHaveIsShownAndTheListStays) {
  auto w = WindowWith({"collins.ifo"});
  Type(*w, "cat");
  const int rows = w->ClientDataSet1->rowCount();
  Type(*w, "zebra");
  EXPECT_NE(Page().find("collins-zebra"), std::string::npos);
  EXPECT_EQ(LookupState.CurrentWord, "zebra");
  EXPECT_TRUE(LookupState.CurrentEntryId.empty());
  EXPECT_EQ(w->ClientDataSet1->rowCount(), rows);
  EXPECT_TRUE(dialogs.shown.empty());
  // Nothing anywhere: silence, as before.
  const std::string path = LookupState.PagePath;
  Type(*w, "zzz");
  EXPECT_EQ(LookupState.PagePath, path);
  EXPECT_TRUE(dialogs.shown.empty());
}

// Pictures are served per dictionary id. An id with no such picture, or an unknown id, gives
// nothing.
TEST_F(ShelfArticlesTest, PicturesOfAnArticleComeFromItsDictionary) {
  library.byTitle["oxford"]["cat"] = {{"cat", "<img src=\"a.png\"> <img src=\"b.png\">"}};
  auto w = WindowWith({"oxford.ifo"});
  Type(*w, "cat");
  const int id = w->Shelf().Items()[0].id;
  ASSERT_TRUE(w->EmbeddedWB1->Resources);
  EXPECT_EQ(w->EmbeddedWB1->Resources(QUrl(QStringLiteral("userres:%1/a.png").arg(id))),
            QByteArray("PNG!"));
  EXPECT_EQ(w->EmbeddedWB1->Resources(QUrl(QStringLiteral("userres:%1/b.png").arg(id))),
            std::nullopt);
  EXPECT_EQ(w->EmbeddedWB1->Resources(QUrl(QStringLiteral("userres:99/a.png"))), std::nullopt);
}

// MDict articles go to a separate view that services.articleViews makes on first need. The test
// keeps that view's resource loader and link handler to call them. cat has no MDict article, so no
// view is made until go.
TEST_F(ShelfArticlesTest, MdictArticlesGoToTheirFrameMadeOnlyWhenFirstNeeded) {
  FakeArticleView* view = nullptr;
  int made = 0;
  services.articleViews = [&](QWidget* parent, ui::TResourceLoader loader,
                              ui::TLinkHandler follow) -> std::unique_ptr<ui::TArticleView> {
    ++made;
    auto v = std::make_unique<FakeArticleView>(parent);
    v->resources = std::move(loader);
    v->links = std::move(follow);
    view = v.get();
    return v;
  };
  library.byTitle["webster"]["go"] = {{"go", "<span class=x>webster-go</span>"}};
  auto w = WindowWith({"oxford.ifo", "webster.mdx"});
  const int webster = w->Shelf().Items()[1].id;
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const int fullHeight = w->EmbeddedWB1->height();
  const int fullWidth = w->EmbeddedWB1->width();
  Type(*w, "cat");
  EXPECT_EQ(made, 0);
  EXPECT_EQ(w->ArticleView(), nullptr);

  Type(*w, "go");
  ASSERT_EQ(made, 1);
  ASSERT_EQ(view->pages.size(), 1u);
  EXPECT_EQ(view->pages[0].source, webster);
  EXPECT_EQ(view->pages[0].title, QStringLiteral("webster"));
  EXPECT_TRUE(view->pages[0].html.contains(QStringLiteral("webster-go")));
  EXPECT_NE(Page().find(ui::Gbk("2 部词典")), std::string::npos);
  EXPECT_NE(Page().find("oxford-go"), std::string::npos);
  EXPECT_EQ(Page().find("webster-go"), std::string::npos);
  EXPECT_FALSE(view->widget->isHidden());
  // One page: the frame reads on under our entry, inside the entry view, at its content's
  // height; our entry keeps the view's width, the strip of dictionaries over it.
  ui::TEmbeddedWB& page = *w->EmbeddedWB1;
  EXPECT_EQ(view->widget->parentWidget(), page.viewport());
  EXPECT_EQ(page.width(), fullWidth);
  // The dictionary strip takes its height plus 2 pixels from the entry view.
  EXPECT_EQ(page.height(), fullHeight - w->DictStrip->height() - 2);
  ASSERT_TRUE(view->layout);
  // Reports 900 px of frame content, with webster at offset 0. The scroll range grows to cover the
  // frame placed at the trailer.
  view->layout(900, {{webster, 0}});
  const int trailerTop = page.TrailerTop();
  EXPECT_EQ(view->widget->height(), 900);
  EXPECT_EQ(view->widget->width(), page.viewport()->width());
  EXPECT_EQ(page.verticalScrollBar()->maximum(), trailerTop + 900 - page.viewport()->height());
  EXPECT_EQ(view->widget->y(), trailerTop - page.verticalScrollBar()->value());

  // The strip names ours first, then each dictionary in the page's order, with its count;
  // it and the keys jump to each.
  QList<QToolButton*> strip = w->DictStrip->findChildren<QToolButton*>();
  ASSERT_EQ(strip.size(), 3);
  std::sort(strip.begin(), strip.end(),
            [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
  EXPECT_EQ(strip[0]->text(), QStringLiteral("青禾 1"));
  EXPECT_EQ(strip[1]->text(), QStringLiteral("oxford 1"));
  EXPECT_EQ(strip[2]->text(), QStringLiteral("webster 1"));
  EXPECT_FALSE(w->DictStrip->isHidden());
  strip[2]->click();
  EXPECT_EQ(page.verticalScrollBar()->value(), trailerTop);
  EXPECT_EQ(view->widget->y(), 0);
  strip[0]->click();
  EXPECT_EQ(page.verticalScrollBar()->value(), 0);
  // Alt+Down and Alt+Up step between dictionaries: 0, then oxford, then webster's trailer, and
  // back.
  QTest::keyClick(w->Edit1, Qt::Key_Down, Qt::AltModifier);
  const int oxfordTop = page.verticalScrollBar()->value();
  EXPECT_GT(oxfordTop, 0);
  EXPECT_LT(oxfordTop, trailerTop);
  QTest::keyClick(w->Edit1, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(page.verticalScrollBar()->value(), trailerTop);
  QTest::keyClick(w->Edit1, Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(page.verticalScrollBar()->value(), oxfordTop);

  EXPECT_DOUBLE_EQ(view->zoom, 1.0);
  w->PageZoom->SetPercent(150);
  EXPECT_DOUBLE_EQ(view->zoom, 1.5);
  EXPECT_EQ(view->resources(webster, QStringLiteral("a.png")), QByteArray("PNG!"));
  EXPECT_EQ(view->resources(webster, QStringLiteral("none.png")), std::nullopt);

  // A link in the frame looks its word up; an entry without MDict articles hides the frame.
  QUrl link;
  link.setScheme(QStringLiteral("entry"));
  link.setPath(QStringLiteral("cat"));
  // Following a link to cat leaves no MDict article. The frame empties and hides, the strip loses
  // webster, and the scroll range returns to the entry alone.
  view->links(webster, link);
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("cat"));
  EXPECT_EQ(LookupState.CurrentWord, "cat");
  EXPECT_TRUE(view->pages.empty());
  EXPECT_TRUE(view->widget->isHidden());
  EXPECT_EQ(w->DictStrip->findChildren<QToolButton*>().size(), 2);
  EXPECT_EQ(page.verticalScrollBar()->maximum(),
            std::max(0, page.TrailerTop() - page.viewport()->height()));
  // Without articles of the user's: no strip, the whole view for the entry.
  w->Shelf().SetEnabled(0, false);
  w->Shelf().SetEnabled(1, false);
  Type(*w, "went");
  EXPECT_FALSE(w->DictStrip->isVisible());
  EXPECT_EQ(w->EmbeddedWB1->height(), fullHeight);
  w->Shelf().SetEnabled(0, true);
  w->Shelf().SetEnabled(1, true);
  Settle(*w);
  Type(*w, "go");
  // Re-enabling and looking go up again reuses the first view.
  EXPECT_EQ(made, 1);
}

// More dictionaries than the strip has room for: the names that do not fit are in a menu at
// its end, whole and in order, and each jumps to its dictionary.
TEST_F(ShelfArticlesTest, TheStripKeepsEveryDictionaryWithinItsWidth) {
  std::vector<std::string> files;
  for (int d = 0; d < 9; ++d) {
    const std::string title = "Advanced Learners Dictionary " + std::to_string(d);
    std::string article;
    for (int line = 0; line < 20; ++line) article += "<p>" + title + "</p>";
    library.byTitle[title]["go"] = {{"go", article}};
    files.push_back(title + ".ifo");
  }
  // Nine long titles, each with twenty paragraphs, so the strip cannot hold every button.
  auto w = WindowWith({files[0].c_str(), files[1].c_str(), files[2].c_str(), files[3].c_str(),
                       files[4].c_str(), files[5].c_str(), files[6].c_str(), files[7].c_str(),
                       files[8].c_str()});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  Type(*w, "go");
  QList<QToolButton*> strip = w->DictStrip->findChildren<QToolButton*>();
  std::sort(strip.begin(), strip.end(),
            [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
  ASSERT_GE(strip.size(), 2);
  for (QToolButton* b : strip) EXPECT_LE(b->geometry().right(), w->DictStrip->width());
  QMenu* more = strip.back()->menu();
  ASSERT_NE(more, nullptr);
  const QList<QAction*> rest = more->actions();
  // Ours and the buttons before the menu, then the menu's: all ten, in order.
  ASSERT_EQ(strip.size() - 1 + rest.size(), 10);
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const int d = static_cast<int>(strip.size() - 2 + i);
    EXPECT_EQ(rest[i]->text(), QStringLiteral("Advanced Learners Dictionary %1 1").arg(d));
  }
  ui::TEmbeddedWB& page = *w->EmbeddedWB1;
  w->EmbeddedWB1->CompletePage();
  rest.back()->trigger();
  const int last = page.verticalScrollBar()->value();
  EXPECT_GT(last, 0);
  rest.front()->trigger();
  EXPECT_GT(page.verticalScrollBar()->value(), 0);
  EXPECT_LT(page.verticalScrollBar()->value(), last);
}

// The view factory throws. The MDict article stays in the GBK page, and one error box names the
// library. It is tried only once over three look-ups.
TEST_F(ShelfArticlesTest, AFrameThatCannotBeMadeLeavesMdictArticlesInThePage) {
  int tries = 0;
  services.articleViews = [&](QWidget*, ui::TResourceLoader,
                              ui::TLinkHandler) -> std::unique_ptr<ui::TArticleView> {
    ++tries;
    throw std::runtime_error("cannot load libqinghe-webview.so");
  };
  library.byTitle["webster"]["go"] = {{"go", "webster-go"}};
  auto w = WindowWith({"webster.mdx"});
  Type(*w, "go");
  Type(*w, "g");
  Type(*w, "go");
  EXPECT_NE(Page().find("webster-go"), std::string::npos);
  EXPECT_EQ(tries, 1);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].second.find("libqinghe-webview.so"), std::string::npos);
}

// The gate blocks every open until release is set. The list is saved and shown at once with an
// opening state, and the progress maximum is 2. Look-ups and reordering keep working meanwhile.
// Afterwards the moved collins row shows as available, and 2 headwords are saved.
TEST_F(ShelfArticlesTest, OpeningRunsOffTheInterfaceThreadWithProgress) {
  std::promise<void> release;
  library.gate = std::make_shared<std::shared_future<void>>(release.get_future().share());
  Tflexora w(services);
  w.Label7->clicked();
  app::TShelfManagerForm* m = w.ShelfManager();
  chooser.files = Files({"oxford.ifo", "collins.ifo"});
  m->AddFilesButton->click();
  // Listed and kept at once, while the files are still being opened.
  EXPECT_EQ(shelf::LoadEntries(services.settingsFile).size(), 2u);
  EXPECT_TRUE(w.Shelf().Busy());
  EXPECT_TRUE(m->Progress->isVisible());
  EXPECT_EQ(m->Progress->maximum(), 2);
  EXPECT_EQ(m->List->topLevelItem(0)->text(app::TShelfManagerForm::kState),
            QStringLiteral("正在打开…"));
  // The window answers meanwhile.
  Type(w, "cat");
  EXPECT_EQ(LookupState.CurrentWord, "cat");
  m->List->setCurrentItem(m->List->topLevelItem(1));
  m->UpButton->click();
  EXPECT_EQ(m->List->topLevelItem(0)->text(app::TShelfManagerForm::kTitle),
            QStringLiteral("collins"));
  release.set_value();
  Settle(w);
  EXPECT_FALSE(m->Progress->isVisible());
  EXPECT_EQ(m->List->topLevelItem(0)->text(app::TShelfManagerForm::kState), QStringLiteral("可用"));
  EXPECT_EQ(shelf::LoadEntries(services.settingsFile)[0].headwords, 2u);
}

// The shelf is destroyed while opens are held, and another thread releases them at about the same
// time. Longman stays first on the saved list. A new shelf, with the gate gone, opens every kept
// file.
TEST_F(ShelfArticlesTest, ClosingWhileOpeningLosesNothing) {
  std::promise<void> release;
  library.gate = std::make_shared<std::shared_future<void>>(release.get_future().share());
  Touch(dir_.path() / "folder/oxford.ifo");
  Touch(dir_.path() / "folder/collins.ifo");
  std::thread opener;
  {
    shelf::TShelf shelf(services.settingsFile, dir_.path() / "cache", library.Opener());
    shelf.AddFiles(Files({"longman.ifo"}));
    shelf.AddFolder(Local(dir_.path() / "folder"));
    // Let go while the shelf is being destroyed or a little before: either way every file
    // stays on the list.
    opener = std::thread([&release] { release.set_value(); });
  }
  opener.join();
  library.gate.reset();
  const std::vector<shelf::TShelfEntry> kept = shelf::LoadEntries(services.settingsFile);
  ASSERT_GE(kept.size(), 1u);
  EXPECT_TRUE(kept[0].file.endsWith("longman.ifo"));
  shelf::TShelf again(services.settingsFile, dir_.path() / "cache", library.Opener());
  QTRY_VERIFY_WITH_TIMEOUT(!again.Busy(), 20000);
  for (const shelf::TShelfItem& item : again.Items()) {
    EXPECT_EQ(item.state, shelf::TState::Open) << item.entry.file.toStdString();
  }
}

// The entry comes at once, with a pending note in place of the slow articles, and there is no
// strip or frame. After the gates open, the same page file is rewritten with all three articles in
// order and the frame gets webster. The strip then has four buttons.
TEST_F(ShelfArticlesTest, SlowArticlesFollowOurEntryIntoTheSamePageAndFrame) {
  FakeArticleView* view = nullptr;
  services.articleViews = [&](QWidget* parent, ui::TResourceLoader,
                              ui::TLinkHandler) -> std::unique_ptr<ui::TArticleView> {
    auto v = std::make_unique<FakeArticleView>(parent);
    view = v.get();
    return v;
  };
  library.byTitle["webster"]["cat"] = {{"cat", "webster-cat"}};
  const auto oxford = Slow("oxford");
  const auto webster = Slow("webster");
  auto w = WindowWith({"oxford.ifo", "collins.ifo", "webster.mdx"});
  const OpenAtEnd opens{oxford}, opensToo{webster};
  Type(*w, "cat");
  // Our entry at once, the articles' place held, no strip and no frame yet.
  const std::string path = LookupState.PagePath;
  std::string page = Page();
  EXPECT_NE(page.find(ui::Gbk("n. 猫")), std::string::npos);
  EXPECT_NE(page.find(ui::Gbk(kPending)), std::string::npos);
  EXPECT_EQ(page.find("collins-cat"), std::string::npos);
  EXPECT_FALSE(w->DictStrip->isVisible());
  EXPECT_EQ(view, nullptr);

  oxford->Open();
  webster->Open();
  QTRY_VERIFY_WITH_TIMEOUT(Page().find("collins-cat") != std::string::npos, 20000);
  page = Page();
  EXPECT_EQ(LookupState.PagePath, path);
  EXPECT_EQ(page.find(ui::Gbk(kPending)), std::string::npos);
  EXPECT_NE(page.find(ui::Gbk("3 部词典")), std::string::npos);
  EXPECT_LT(page.find(ui::Gbk("n. 猫")), page.find(ui::Gbk("猫科动物")));
  EXPECT_LT(page.find(ui::Gbk("猫科动物")), page.find("collins-cat"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->pages.size(), 1u);
  EXPECT_TRUE(view->pages[0].html.contains(QStringLiteral("webster-cat")));
  EXPECT_EQ(w->DictStrip->findChildren<QToolButton*>().size(), 4);
  EXPECT_TRUE(dialogs.errors.empty());
}

// cat's read is started, then go is typed before it finishes. The late cat articles must not reach
// go's page.
TEST_F(ShelfArticlesTest, ArticlesOfAnEntryTheUserHasLeftAreDropped) {
  const auto oxford = Slow("oxford");
  auto w = WindowWith({"oxford.ifo"});
  const OpenAtEnd opens{oxford};
  Type(*w, "cat");
  QTRY_COMPARE_WITH_TIMEOUT(oxford->started.load(), 1, 20000);
  Type(*w, "go");
  const std::string path = LookupState.PagePath;
  oxford->Open();
  // Read after cat's, so cat's have come and gone by now.
  QTRY_VERIFY_WITH_TIMEOUT(Page().find("oxford-go") != std::string::npos, 20000);
  EXPECT_EQ(Page().find(ui::Gbk("猫科动物")), std::string::npos);
  EXPECT_EQ(LookupState.PagePath, path);
  EXPECT_EQ(LookupState.CurrentWord, "go");

  // An entry with no look-up of the user's (none switched on) drops the one under way too.
  w.reset();
  auto slow = Slow("collins");
  auto again = WindowWith({"collins.ifo"});
  const OpenAtEnd opensAgain{slow};
  Type(*again, "cat");
  // oxford too is on the list kept from the window before.
  const int rows = static_cast<int>(again->Shelf().Items().size());
  for (int row = 0; row < rows; ++row) again->Shelf().SetEnabled(row, false);
  Type(*again, "go");
  const std::string goPath = LookupState.PagePath;
  const std::string goPage = Page();
  EXPECT_EQ(goPage.find(ui::Gbk(kPending)), std::string::npos);
  slow->Open();
  for (int row = 0; row < rows; ++row) again->Shelf().SetEnabled(row, true);
  Settle(*again);
  Type(*again, "zebra");
  QTRY_VERIFY_WITH_TIMEOUT(Page().find("collins-zebra") != std::string::npos, 20000);
  EXPECT_EQ(ReadFile(goPath), goPage);
}

// A failed read shows its message with a period added in the error box. The pending note goes, and
// the entry stays.
TEST_F(ShelfArticlesTest, AFailedReadReachesTheErrorBoxAndTheNoteGoes) {
  const auto oxford = Slow("oxford");
  oxford->failure = "the disk went away";
  auto w = WindowWith({"oxford.ifo"});
  const OpenAtEnd opens{oxford};
  Type(*w, "cat");
  oxford->Open();
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.errors.size(), std::size_t{1}, 20000);
  EXPECT_EQ(dialogs.errors[0].second, "the disk went away.");
  EXPECT_NE(Page().find(ui::Gbk("n. 猫")), std::string::npos);
  EXPECT_EQ(Page().find(ui::Gbk(kPending)), std::string::npos);
}

// Removing a dictionary whose read is waiting leaves only collins's article and a count of 1.
// Destroying the window while a read waits, and opening that read from another thread, raises no
// error box.
TEST_F(ShelfArticlesTest, ClosingOrRemovingADictionaryWhileItIsReadIsSafe) {
  auto oxford = Slow("oxford");
  {
    auto w = WindowWith({"oxford.ifo", "collins.ifo"});
    Type(*w, "cat");
    QTRY_COMPARE_WITH_TIMEOUT(oxford->started.load(), 1, 20000);
    // Removed from the list while its read waits: the rest arrives without it.
    w->Shelf().Remove(0);
    oxford->Open();
    QTRY_VERIFY_WITH_TIMEOUT(Page().find("collins-cat") != std::string::npos, 20000);
    EXPECT_EQ(Page().find(ui::Gbk("猫科动物")), std::string::npos);
    EXPECT_NE(Page().find(ui::Gbk("1 部词典")), std::string::npos);
  }
  // The window goes while a read waits; the gate opens as it goes or a little before.
  oxford = Slow("oxford");
  std::thread opener;
  {
    auto w = WindowWith({"oxford.ifo"});
    Type(*w, "cat");
    QTRY_COMPARE_WITH_TIMEOUT(oxford->started.load(), 1, 20000);
    opener = std::thread([oxford] { oxford->Open(); });
  }
  opener.join();
  EXPECT_TRUE(dialogs.errors.empty());
}

// The popup adds user dictionaries' articles after the built-in entry, and also for a word only
// they have.
TEST_F(ShelfArticlesTest, ThePopupShowsTheArticlesToo) {
  auto w = WindowWith({"collins.ifo"});
  w->ToolButton6->click();
  w->SelectionChanged(QStringLiteral("zebra"));
  ASSERT_NE(w->Popup(), nullptr);
  w->Popup()->ShowFor(QStringLiteral("zebra"), QPoint(10, 10));
  EXPECT_TRUE(w->Popup()->View->toPlainText().contains(QStringLiteral("collins-zebra")));
  w->Popup()->ShowFor(QStringLiteral("cat"), QPoint(10, 10));
  EXPECT_TRUE(w->Popup()->View->toPlainText().contains(QStringLiteral("collins-cat")));
  EXPECT_TRUE(w->Popup()->View->toPlainText().contains(QStringLiteral("n. 猫")));
}

// The popup's zebra and the window's cat each wait on the held collins reader. Both receive their
// own articles once it opens, and the popup's pending note goes.
TEST_F(ShelfArticlesTest, ThePopupAndTheWindowEachGetTheirSlowArticles) {
  const auto collins = Slow("collins");
  auto w = WindowWith({"collins.ifo"});
  const OpenAtEnd opens{collins};
  w->ToolButton6->click();
  w->SelectionChanged(QStringLiteral("zebra"));
  ASSERT_NE(w->Popup(), nullptr);
  Type(*w, "cat");
  w->Popup()->ShowFor(QStringLiteral("zebra"), QPoint(10, 10));
  const auto popupText = [&] { return w->Popup()->View->toPlainText(); };
  EXPECT_TRUE(popupText().contains(QString::fromUtf8(kPending)));
  collins->Open();
  QTRY_VERIFY_WITH_TIMEOUT(popupText().contains(QStringLiteral("collins-zebra")), 20000);
  EXPECT_FALSE(popupText().contains(QString::fromUtf8(kPending)));
  QTRY_VERIFY_WITH_TIMEOUT(Page().find("collins-cat") != std::string::npos, 20000);
}

}  // namespace
}  // namespace apptest
