// The look-up through the main window: searches, the result list and the entry page, over
// fixture stores in a temporary working folder, with faked platform services.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "app/ErrorHandler.h"
#include "app/Site.h"
#include "app/SuggestionList.h"
#include "app/lexora.h"
#include "store/StoreWriter.h"
#include "store/gob.h"
#include "tests/support/Fakes.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TempDir.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/Files.h"
#include "ui/Gbk.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FixtureRow;
using ui::Gbk;

// The tests expect Label2 in red after an odd page count and in navy after an even one, starting
// red at page 1.
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// Reads the whole file in binary, so GBK bytes and "\r\n" line ends compare unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a fill or an entry may change, captured to show that something changed nothing.
struct Snapshot {
  // The list's id column, row by row, as Ids reads it.
  std::vector<std::string> ids;
  int recNo;
  // The look-up state's record of the entry on show and of the page file written for it.
  std::string currentEntryId, currentWord, pagePath;
  int pageCounter;
  // Group box title, Label2 text and the entry view's plain text, so what the window shows is
  // compared as well as the state behind it.
  QString caption, label2, view;
  // The defaulted comparison covers every field, so one EXPECT_EQ(Take(), before) catches a change
  // in any of them.
  bool operator==(const Snapshot&) const = default;
};

// Found by GoogleTest through argument-dependent lookup, so a failed Snapshot comparison prints
// readable fields instead of raw bytes; the view text is left out of the printout.
void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "ids " << testing::PrintToString(s.ids) << ", row " << s.recNo << ", entry "
      << s.currentEntryId << " " << s.currentWord << ", page " << s.pageCounter << " " << s.pagePath
      << ", caption " << s.caption.toStdString() << ", label " << s.label2.toStdString();
}

// Each test gets its own temporary working folder and fake dialogs and URL opener; tests read and
// write pages and stores through paths relative to that folder.
class LookupWindow : public ::testing::Test {
 protected:
  // Everything the window reads when it is built must exist first: the constructor runs the
  // start-up listing and writes html/1.html, so the window is created last.
  void Open(const std::vector<FixtureRow>& rows) {
    // Resets the shared state so a second Open in one test, as in the Label2 test, starts again
    // from page 1.
    LookupState = TLookupState{};
    testsupport::WriteFixtureStores(rows);
    ui::WriteFileBytes("ado.dll", "ok");
    fs::create_directory("html");
    // The services point at fixture members, which are declared before w and so outlive the
    // window.
    TServices services;
    services.lookup = &look;
    services.dialogs = &dialogs;
    services.urls = &urls;
    services.seed = [] { return 0u; };  // draws n = 0: the start-up lists every id above 0
    services.exePath = QCoreApplication::applicationFilePath().toStdString();
    w = std::make_unique<Tflexora>(services);
  }

  // Sets the whole text at once; the tests expect each call to run one incremental search, with
  // LookupState updated on return.
  void Type(const char* utf8) { w->Edit1->setText(QString::fromUtf8(utf8)); }

  // The quick search runs on the button, not on typing into eso, so the text is set first and
  // Button1 clicked last.
  void Quick(QRadioButton* mode, const char* utf8) {
    mode->setChecked(true);
    w->eso->setText(QString::fromUtf8(utf8));
    w->Button1->click();
  }

  // Column 1 is used because column 0 is hidden and a hidden column has no valid visual rectangle,
  // which the ASSERT would catch.
  void ClickRow(int row) {
    const QRect cell = w->DBGridEh1->visualRect(w->ClientDataSet1->index(row, 1));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(w->DBGridEh1->viewport(), Qt::LeftButton, {}, cell.center());
  }

  // Reads the id column through Value, which holds each id as stored in the list, cut to 8 bytes.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (int r = 0; r < w->ClientDataSet1->RecordCount(); ++r) {
      ids.push_back(w->ClientDataSet1->Value(r, 0));
    }
    return ids;
  }

  Snapshot Take() const {
    return {Ids(),
            w->ClientDataSet1->RecNo(),
            LookupState.CurrentEntryId,
            LookupState.CurrentWord,
            LookupState.PagePath,
            LookupState.PageCounter,
            w->GroupBox2->title(),
            w->Label2->text(),
            w->EmbeddedWB1->toPlainText()};
  }

  // Reads the WindowText role of Label2's palette, the role these tests expect the alternating
  // colour to be set in.
  QColor Label2Color() const { return w->Label2->palette().color(QPalette::WindowText); }

  // Members are destroyed in reverse order, so w goes first and the working folder last.
  testsupport::TempWorkDir dir;
  testsupport::FakeDialogs dialogs;
  testsupport::FakeUrlOpener urls;
  // The look-up the window draws, and its state.
  lookup::TLookup look;
  // An alias into look's state: Open's assignment resets the very object the window reads and
  // writes.
  TLookupState& LookupState = look.LookupState;
  // Declared last so the window is destroyed before the look-up, fakes and folder it uses.
  std::unique_ptr<Tflexora> w;
};

// Two rows share the headword "bank" with different ids, so tests can tell the first exact match
// (1200) from the last (1300); "banker" shares the prefix.
const std::vector<FixtureRow> kBank = {{1200, "bank", "<S C=\"d\">银行</S>"},
                                       {1300, "bank", "<S C=\"d\">河岸</S>"},
                                       {1400, "banker", "<S C=\"d\">银行家</S>"}};

TEST_F(LookupWindow, StartUpShowsTheFirstRowAsAWholePage) {
  // The first headword holds "&" and "<" to check how the page, the caption and the label each
  // treat markup; its entry ends in a lowercase tag that must pass into the page unchanged.
  Open({{7, "R&D <i>", "<S C=\"s\">研究</S><s c=x>"}, {9, "zebra", "z"}});

  EXPECT_EQ(Ids(), (std::vector<std::string>{"7", "9"}));
  EXPECT_EQ(w->ClientDataSet1->RecNo(), 0);
  // The id column is hidden and only the word column is seen.
  EXPECT_TRUE(w->DBGridEh1->isColumnHidden(0));
  EXPECT_EQ(w->ClientDataSet1->headerData(1, Qt::Horizontal).toString(), QStringLiteral("单词"));
  // List words carry the leading blank that the fill adds.
  EXPECT_EQ(w->ClientDataSet1->data(w->ClientDataSet1->index(1, 1)).toString(), " zebra");

  EXPECT_EQ(LookupState.CurrentEntryId, "7");
  EXPECT_EQ(LookupState.CurrentWord, "R&D <i>");
  EXPECT_EQ(LookupState.PageCounter, 1);
  EXPECT_EQ(LookupState.PagePath, "html/1.html");
  // The headword is escaped in the page (a deliberate fix) and nowhere else.
  EXPECT_EQ(ReadBytes("html/1.html"),
            "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=gbk\">"
            "<link href=\"./encd.css\" rel=\"stylesheet\" type=\"text/css\" /></head><body>\t"
            "<div class=\"post\"><div class=\"content\" style=\"padding-top:2px;\">\r\n"
            "<p class=\"word\">R&amp;D &lt;i&gt;</p><span class=\"s\">" +
                Gbk("研究") + "</span><s c=x>\r\n<br></div></div></body></html>");
  // The headword shows as typed: "&&" is how a group box title draws one "&" (a lone one
  // would vanish into a shortcut), and the label takes no markup from it.
  EXPECT_EQ(w->GroupBox2->title(), QStringLiteral("单词: R&&D <i>"));
  // Label2 starts visible and red, with the headword in plain text.
  EXPECT_TRUE(w->Label2->isVisibleTo(w.get()));
  EXPECT_EQ(w->Label2->text(), QStringLiteral("联网查看单词:R&D <i>"));
  EXPECT_EQ(w->Label2->textFormat(), Qt::PlainText);
  EXPECT_EQ(Label2Color(), kRed);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, ViewShowsThePageWrittenInTheWorkingFolder) {
  // The view must not look in the program folder, which has no pages here (a deliberate fix).
  const fs::path programFolder = QCoreApplication::applicationDirPath().toStdString();
  // Guards the test's meaning: if the two folders were the same, finding the page would prove
  // nothing.
  ASSERT_NE(fs::canonical(programFolder), fs::canonical(dir.path()));
  ASSERT_FALSE(fs::exists(programFolder / "html" / "1.html"));
  Open(kBank);
  EXPECT_TRUE(w->EmbeddedWB1->toPlainText().contains(QStringLiteral("银行")));
  Type("banker");
  EXPECT_TRUE(w->EmbeddedWB1->toPlainText().contains(QStringLiteral("银行家")));
}

TEST_F(LookupWindow, WorkingFolderNamedOutsideGbkStillShowsEntries) {
  // A folder name with characters GBK cannot encode; pages written under it must still load into
  // the view.
  const fs::path odd = dir.path() / u8"词典😀";
  fs::create_directory(odd);
  fs::current_path(odd);
  Open(kBank);
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_TRUE(w->EmbeddedWB1->toPlainText().contains(QStringLiteral("银行")));
}

TEST_F(LookupWindow, ShowsTheLastExactMatchAndKeepsTheFirstRowCurrent) {
  Open(kBank);
  const struct {
    const char* typed;
    const char* entryId;
  } cases[] = {{"bank", "1300"}, {"Bank", "1200"}, {"banker", "1400"}, {" bank ", "1300"}};
  for (const auto& c : cases) {
    Type(c.typed);
    EXPECT_EQ(LookupState.CurrentEntryId, c.entryId) << c.typed;
    // The row cursor stays on row 0 even when the entry on show, 1300, sits in row 1.
    EXPECT_EQ(w->ClientDataSet1->RecNo(), 0) << c.typed;
    EXPECT_EQ(w->DBGridEh1->currentIndex().row(), 0) << c.typed;
  }
  // The stored term is the trimmed text of the last case.
  EXPECT_EQ(LookupState.SearchTerm, "bank");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LookupWindow, ListCutsHeadwordsTo25BytesButTheEntryKeepsThemWhole) {
  // Twelve two-byte characters are 24 GBK bytes, so with the leading blank the word is exactly 25
  // bytes and fits.
  const std::string zh12 = "词词词词词词词词词词词词";
  Open({{1, "abcdefghijklmnopqrstuvwxyzabcd", "e"},
        {2, zh12, "e"},
        {3, zh12 + "典", "e"},
        {4, "a" + zh12, "e"}});
  const auto shown = [&](int row) {
    return w->ClientDataSet1->data(w->ClientDataSet1->index(row, 1)).toString().toStdString();
  };
  // 30 letters: the blank plus the first 24 letters make the 25 kept bytes.
  EXPECT_EQ(shown(0), " abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(shown(1), " " + zh12);
  EXPECT_EQ(shown(2), " " + zh12);
  // The cut fell inside the twelfth character: the dangling half is not drawn.
  EXPECT_EQ(w->ClientDataSet1->Value(3, 1), " a" + Gbk("词词词词词词词词词词词") + "\xB4");
  // data(), which the grid draws, drops the lone first half that Value still holds.
  EXPECT_EQ(shown(3), " a词词词词词词词词词词词");
  Type("abc");
  // "abc" has no exact match, so the first row is shown, and its word is the whole 30-letter
  // title, not the cut list text.
  EXPECT_EQ(LookupState.CurrentWord, "abcdefghijklmnopqrstuvwxyzabcd");
}

TEST_F(LookupWindow, PageRingWrapsAtTheEleventhPageAndLabel2Alternates) {
  Open(kBank);
  EXPECT_EQ(Label2Color(), kRed);
  // Ten more searches make pages 2 to 11; even pages show "banker" and turn Label2 navy, odd pages
  // show "bank" and turn it red.
  for (int page = 2; page <= 11; ++page) {
    Type(page % 2 == 0 ? "banker" : "bank");
    EXPECT_EQ(Label2Color(), page % 2 == 0 ? kNavy : kRed) << page;
  }
  // The eleventh page wraps: it is written as html/1.html, overwriting the start-up page, so
  // html/11.html never exists and html/10.html still holds banker.
  EXPECT_EQ(LookupState.PageCounter, 1);
  EXPECT_EQ(LookupState.PagePath, "html/1.html");
  EXPECT_NE(
      ReadBytes("html/1.html").find("<p class=\"word\">bank</p>" + Gbk("<span class=\"d\">河岸")),
      std::string::npos);
  EXPECT_NE(ReadBytes("html/10.html").find("banker"), std::string::npos);
  EXPECT_FALSE(fs::exists("html/11.html"));
  EXPECT_TRUE(w->EmbeddedWB1->toPlainText().contains(QStringLiteral("河岸")));
  EXPECT_EQ(w->Label2->text(), QStringLiteral("联网查看单词:bank"));
}

TEST_F(LookupWindow, OnlyAClickOnAnotherEntrysRowShowsIt) {
  Open(kBank);
  // The window is shown so mouse clicks land on a laid-out grid viewport.
  w->show();
  Type("bank");
  // Typing showed 1300, the last exact match, while the first row (1200) is current.
  ASSERT_EQ(LookupState.CurrentEntryId, "1300");
  ASSERT_EQ(LookupState.PageCounter, 2);

  ClickRow(0);  // the first row, not the exact match on show
  EXPECT_EQ(LookupState.CurrentEntryId, "1200");
  // Clicking row 0 shows its entry although it is already the current row, because a different
  // entry was on show; that takes page 3.
  EXPECT_EQ(LookupState.PageCounter, 3);
  ClickRow(0);  // already on show
  EXPECT_EQ(LookupState.PageCounter, 3);
  QTest::keyClick(w->DBGridEh1, Qt::Key_Down);  // keyboard moves show nothing
  EXPECT_EQ(w->ClientDataSet1->RecNo(), 1);
  EXPECT_EQ(LookupState.CurrentEntryId, "1200");
  EXPECT_EQ(LookupState.PageCounter, 3);
  // A click on another row shows that row's entry and writes page 4.
  ClickRow(2);
  EXPECT_EQ(LookupState.CurrentEntryId, "1400");
  EXPECT_EQ(LookupState.PageCounter, 4);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, QuickSearchModesFindEnglishAndChinese) {
  Open({{10, "apple", "e"},
        {20, "pineapple", "e"},
        {30, "applet", "e"},
        {40, "苹果", "e"},
        {50, "大苹果", "e"},
        {60, "苹果树", "e"}});
  const struct {
    // A pointer to member lets each case name which radio button Quick checks on the window built
    // for this test.
    QRadioButton* Tflexora::*mode;
    const char* text;
    std::vector<std::string> ids;
    const char* entryId;
  } cases[] = {
      {&Tflexora::r1, "app", {"10", "30"}, "10"},
      {&Tflexora::r2, "apple", {"10", "20"}, "10"},
      {&Tflexora::r3, "pple", {"10", "20", "30"}, "10"},
      {&Tflexora::r4, "applet", {"30"}, "30"},
      {&Tflexora::r1, "苹果", {"40", "60"}, "40"},
      {&Tflexora::r2, "苹果", {"40", "50"}, "40"},
      {&Tflexora::r3, "苹果", {"40", "50", "60"}, "40"},
      {&Tflexora::r4, "大苹果", {"50"}, "50"},
      {&Tflexora::r1, "a", {"10", "30"}, "10"},
  };
  for (const auto& c : cases) {
    Quick(w.get()->*c.mode, c.text);
    EXPECT_EQ(Ids(), c.ids) << c.text;
    EXPECT_EQ(LookupState.CurrentEntryId, c.entryId) << c.text;
    // The stored term is in GBK bytes, so Chinese cases compare against the converted text.
    EXPECT_EQ(LookupState.SearchTerm, Gbk(c.text));
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, IncrementalSearchListsChineseHeadwordsByTheirStart) {
  Open({{40, "苹果", "e"}, {50, "大苹果", "e"}, {60, "苹", "e"}});
  Type("苹");
  // Only headwords starting with the typed character are listed; 50 contains it but does not start
  // with it.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"40", "60"}));
  // Row 60 is the exact match, so it is shown although 40 is listed first.
  EXPECT_EQ(LookupState.CurrentEntryId, "60");
}

TEST_F(LookupWindow, EnterInTheQuickSearchBoxClicksFind) {
  Open(kBank);
  w->eso->setText(QStringLiteral("banker"));
  // An ordinary key leaves the page counter at 1: typing into eso does not search.
  QTest::keyClick(w->eso, Qt::Key_A);
  EXPECT_EQ(LookupState.PageCounter, 1);
  w->eso->setText(QStringLiteral("banker"));
  QTest::keyClick(w->eso, Qt::Key_Return);
  EXPECT_EQ(LookupState.CurrentEntryId, "1400");
  EXPECT_EQ(LookupState.PageCounter, 2);
}

TEST_F(LookupWindow, PlaceholderGoesWithTheFirstClickAndRunsNoSearch) {
  Open(kBank);
  ASSERT_EQ(w->Edit1->text(), QStringLiteral("请输入英语或汉字"));
  // The click on the placeholder must change nothing the snapshot records.
  const Snapshot before = Take();
  QTest::mouseClick(w->Edit1, Qt::LeftButton);
  EXPECT_TRUE(w->Edit1->text().isEmpty());
  EXPECT_EQ(Take(), before);
  EXPECT_EQ(LookupState.SearchTerm, "");
  Type("ban");
  // Once real text is typed, a further click keeps it.
  QTest::mouseClick(w->Edit1, Qt::LeftButton);
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("ban"));
}

TEST_F(LookupWindow, EmptyAndFruitlessSearchesChangeNothing) {
  Open(kBank);
  Type("bank");
  // A state with an entry shown, so every following check compares against it.
  const Snapshot before = Take();

  Type("   ");  // empty incremental search: nothing at all
  EXPECT_EQ(LookupState.SearchTerm, "bank");
  Type("zzz");  // incremental, nothing found: silent
  EXPECT_EQ(LookupState.SearchTerm, "zzz");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(Take(), before);

  // A quick search that finds nothing warns with one OK dialog and keeps the list and entry.
  Quick(w->r3, "zzz");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Gbk("没有检索结果,请检查输入内容是否有误?"));
  EXPECT_EQ(dialogs.shown[0].type, ui::DialogType::Warning);
  EXPECT_EQ(dialogs.shown[0].buttons, ui::DialogButtons::OK);
  EXPECT_EQ(Take(), before);

  // Blank quick-search text gives the empty-input warning, and the stored term is cleared to ""
  // although nothing shown changes.
  Quick(w->r1, " \t ");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, Gbk("请输入要查询的内容?"));
  EXPECT_EQ(dialogs.shown[1].type, ui::DialogType::Warning);
  EXPECT_EQ(dialogs.shown[1].buttons, ui::DialogButtons::OK);
  EXPECT_EQ(LookupState.SearchTerm, "");
  EXPECT_EQ(Take(), before);
  EXPECT_TRUE(dialogs.errors.empty());
}

// Typing that finds nothing stays silent and changes nothing, as before, and offers close
// headwords in a list the box keeps the focus over; its keys pick or close it.
TEST_F(LookupWindow, MisspellingOffersCloseHeadwordsWithoutTakingTheFocus) {
  Open(kBank);
  WriteIndexStore(IndexStoreName, {{1200, "bank"}, {1300, "bank"}, {1400, "banker"}},
                  {{"bank", 10}, {"banker", 900}});
  w->show();
  // The window is made active and Edit1 focused so the later focusWidget checks can tell whether
  // the suggestion list took the focus.
  QApplication::setActiveWindow(w.get());
  w->Edit1->setFocus();
  Type("bank");
  const Snapshot before = Take();

  Type("bnak");
  EXPECT_EQ(Take(), before);
  EXPECT_TRUE(dialogs.shown.empty());
  ASSERT_NE(w->SuggestionList1, nullptr);
  EXPECT_EQ(w->SuggestionList1->Words(), QStringList{QStringLiteral("bank")});
  // Every child widget of the list refuses focus, so neither clicks nor showing the list can move
  // it away from Edit1.
  for (const QWidget* part : w->SuggestionList1->findChildren<QWidget*>()) {
    EXPECT_EQ(part->focusPolicy(), Qt::NoFocus) << part->metaObject()->className();
  }
  EXPECT_EQ(QApplication::focusWidget(), w->Edit1);

  // Esc closes it, and Enter then picks nothing; typing on that finds rows closes it too.
  QTest::keyClick(w->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());
  QTest::keyClick(w->Edit1, Qt::Key_Return);
  EXPECT_EQ(Take(), before);
  Type("bnak");
  Type("b");
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());

  // Enter looks the current one up as if it were typed.
  Type("bankr");
  // One Down then Enter picks "banker", the second word, so the list starts on its first word.
  EXPECT_EQ(w->SuggestionList1->Words(),
            (QStringList{QStringLiteral("bank"), QStringLiteral("banker")}));
  QTest::keyClick(w->Edit1, Qt::Key_Down);
  QTest::keyClick(w->Edit1, Qt::Key_Return);
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("banker"));
  EXPECT_EQ(LookupState.CurrentWord, "banker");
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());

  // A click picks too.
  Type("bankr");
  auto* list = w->SuggestionList1->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  // A click on the first item picks "bank" and leaves the focus in Edit1.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("bank"));
  EXPECT_EQ(LookupState.CurrentWord, "bank");
  EXPECT_EQ(QApplication::focusWidget(), w->Edit1);

  // An entry shown some other way (a row, back or forward, a link) closes it as well.
  Type("bnak");
  ASSERT_FALSE(w->SuggestionList1->Words().isEmpty());
  // shownr is called directly to show an entry without typing; the check is only that the list
  // closes.
  w->shownr("SELECT * FROM enci where id='1' limit 1");
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());

  // Chinese gets nothing; the quick search keeps its warning and offers nothing.
  Type("银航");
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());
  // r4's no-result warning is still shown and no suggestions appear for it.
  Quick(w->r4, "bnak");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Gbk("没有检索结果,请检查输入内容是否有误?"));
  EXPECT_TRUE(w->SuggestionList1->Words().isEmpty());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, StoreFailuresChangeNothingAndReachTheErrorBox) {
  Open(kBank);
  Type("bank");
  const Snapshot before = Take();
  const TLookupState state = LookupState;

  // Run passes the exception from showxx to the error box with the application title as caption.
  w->Errors().Run([&] { w->showxx("select * from nothere", 2); });
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].first, app::ApplicationTitle());
  // rfind at position 0 is a starts-with test on the message.
  EXPECT_EQ(dialogs.errors[0].second.rfind("Error executing SQL", 0), 0u)
      << dialogs.errors[0].second;
  EXPECT_EQ(Take(), before);
  EXPECT_EQ(LookupState.SearchTerm, state.SearchTerm);

  fs::remove("enci.edt");
  Type("banker");  // through the wired handler and its default error handler
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(Take(), before);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LookupWindow, PageThatCannotBeWrittenIsReported) {
  Open(kBank);
  fs::remove_all("html");
  Type("banker");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  // The message starts with the full path of the page the ring had reached, page 2.
  EXPECT_EQ(dialogs.errors[0].second.rfind(
                "Cannot create file \"" + ui::ExpandFileName("html/2.html") + "\". ", 0),
            0u)
      << dialogs.errors[0].second;
  // The entry id and page counter have already moved on when the write fails, while Label2 keeps
  // the previous word.
  EXPECT_EQ(LookupState.CurrentEntryId, "1400");
  EXPECT_EQ(LookupState.PageCounter, 2);
  EXPECT_EQ(w->Label2->text(), QStringLiteral("联网查看单词:bank"));
}

TEST_F(LookupWindow, QuotesAreSearchedAsTextAndCannotChangeTheStatement) {
  // Doubling quotes is a deliberate fix: such text used to break the statement.
  Open({{1, "dont", "e"}, {2, "don't", "e"}, {3, "x", "e"}});
  Type("don't");
  EXPECT_EQ(LookupState.SearchTerm, "don't");
  EXPECT_EQ(LookupState.CurrentWord, "don't");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"2"}));
  // Text shaped like a condition must match only as a literal headword, so it finds nothing and
  // warns, with no store error.
  Quick(w->r4, "x' or '1'='1");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, Gbk("没有检索结果,请检查输入内容是否有误?"));
  EXPECT_EQ(LookupState.CurrentWord, "don't");
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, TypedCharacterOutsideGbkBecomesAQuestionMark) {
  Open({{1, "b", "e"}, {2, "a?b", "e"}});
  Type("a\xF0\x9F\x98\x80");  // an emoji
  // The emoji becomes "?", so "a?" lists only "a?b", which is then shown as the first row.
  EXPECT_EQ(LookupState.SearchTerm, "a?");
  EXPECT_EQ(LookupState.CurrentWord, "a?b");
  // A pasted NUL character is left out: a statement would end at it.
  w->Edit1->setText(QStringLiteral("a") + QChar(0) + QStringLiteral("?b"));
  // The NUL is dropped, giving "a?b".
  EXPECT_EQ(LookupState.SearchTerm, "a?b");
  w->eso->setText(QChar(0) + QStringLiteral("b"));
  w->Button1->click();
  // Leading NUL dropped in the quick search too, leaving "b", an exact match.
  EXPECT_EQ(LookupState.SearchTerm, "b");
  EXPECT_EQ(LookupState.CurrentWord, "b");
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, EntryMissingFromTheEntryStoreChangesOnlyCaptionAndWord) {
  // Entry 2 has no text in the entry store.
  Open({{1, "alpha", "first"}, {2, "beta", std::nullopt}});
  const Snapshot before = Take();
  Type("beta");
  Snapshot expected = before;
  expected.ids = {"2"};
  expected.currentEntryId = "2";
  expected.currentWord = "beta";
  expected.caption = QStringLiteral("单词: beta");
  // Only the list, the entry id, the word and the caption move; the page, its counter, Label2 and
  // the view keep the start-up entry.
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(Label2Color(), kRed);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, Label2OpensTheCurrentWordOnline) {
  Open({});
  EXPECT_TRUE(Ids().empty());
  w->DBGridEh1CellClick();  // never filled: nothing to show
  QTest::mouseClick(w->Label2, Qt::LeftButton);
  ASSERT_EQ(urls.opened.size(), 1u);
  // With nothing ever shown, the word is empty and the URL keeps only the prefix and suffix.
  EXPECT_EQ(urls.opened[0], "http://" + app::SiteHost() + "/en/.html");

  // The first window is destroyed before Open rewrites the stores and builds the second.
  w.reset();
  Open({{1, "ice 苹果", "e"}});
  QTest::mouseClick(w->Label2, Qt::LeftButton);
  ASSERT_EQ(urls.opened.size(), 2u);
  // The headword's GBK bytes, blank included, percent-encoded (a deliberate fix).
  EXPECT_EQ(urls.opened[1], "http://" + app::SiteHost() + "/en/ice%20%C6%BB%B9%FB.html");
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, QuickSearchTrimsItsTextAndTrailingBlanksRunTheSearchAgain) {
  Open(kBank);
  Quick(w->r4, " \t bank \r\n");
  EXPECT_EQ(LookupState.SearchTerm, "bank");
  // r4 lists both "bank" rows and shows the last, 1300.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1200", "1300"}));
  EXPECT_EQ(LookupState.CurrentEntryId, "1300");

  Type("bank");
  ClickRow(0);
  ASSERT_EQ(LookupState.CurrentEntryId, "1200");
  const int pages = LookupState.PageCounter;
  // The trimmed text equals the stored term, yet the search runs again: 1300 is shown and one more
  // page written.
  Type("bank ");  // the same trimmed text: listed and shown once more
  EXPECT_EQ(LookupState.SearchTerm, "bank");
  EXPECT_EQ(LookupState.CurrentEntryId, "1300");
  EXPECT_EQ(LookupState.PageCounter, pages + 1);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LookupWindow, RowCapsAre800ForOneByteAnd10000OtherwiseButExactHasNone) {
  std::vector<FixtureRow> rows;
  // 10005 identical headwords, ids 1 to 10005 in table order.
  for (int id = 1; id <= 10005; ++id) rows.push_back({id, "aa", "e"});
  Open(rows);
  const auto count = [&] { return w->ClientDataSet1->RecordCount(); };
  Type("a");
  // The one-byte term "a" is capped at 800 rows.
  EXPECT_EQ(count(), 800);
  Type("aa");
  EXPECT_EQ(count(), 10000);
  // The cap keeps ids 1 to 10000, so the last exact match is 10000, not 10005.
  EXPECT_EQ(LookupState.CurrentEntryId, "10000");  // the last exact match within the cap
  Quick(w->r3, "a");
  EXPECT_EQ(count(), 800);
  Quick(w->r2, "aa");
  EXPECT_EQ(count(), 10000);
  Quick(w->r4, "aa");
  // Exact mode lists every row, and the last exact match is 10005.
  EXPECT_EQ(count(), 10005);
  EXPECT_EQ(LookupState.CurrentEntryId, "10005");
}

TEST_F(LookupWindow, ExactModeTakesPercentAndUnderscoreLiterally) {
  Open({{1, "50%", "e"}, {2, "500", "e"}, {3, "a_b", "e"}, {4, "axb", "e"}, {5, "5000", "e"}});
  Quick(w->r4, "50%");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1"}));
  Quick(w->r4, "a_b");
  EXPECT_EQ(Ids(), (std::vector<std::string>{"3"}));
  Quick(w->r1, "50%");  // the other modes treat them as wildcards
  // With "%" as a wildcard, "50%" also matches "500" and "5000", but not "a_b" or "axb".
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "5"}));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LookupWindow, IdColumnStaysHiddenAfterLaterFills) {
  Open(kBank);
  for (const char* text : {"bank", "banker", "b"}) {
    Type(text);
    ASSERT_FALSE(Ids().empty()) << text;
    EXPECT_TRUE(w->DBGridEh1->isColumnHidden(0)) << text;
    EXPECT_FALSE(w->DBGridEh1->isColumnHidden(1)) << text;
    // Exactly one header section is visible after each refill: the word column.
    EXPECT_EQ(w->DBGridEh1->horizontalHeader()->count() -
                  w->DBGridEh1->horizontalHeader()->hiddenSectionCount(),
              1)
        << text;
  }
}

TEST_F(LookupWindow, StoreLockedByAnotherWriterReportsItAndChangesNothing) {
  Open(kBank);
  Type("bank");
  const Snapshot before = Take();
  sqlite3* writer = nullptr;
  // A second connection with the same key takes an exclusive lock, so the window cannot prepare
  // its statement.
  ASSERT_EQ(sqlite3_open(IndexStoreName, &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_key(writer, IndexStoreKey, 4), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(writer);
  Type("banker");
  // The lock is released before any ASSERT below can end the test early and leave the connection
  // open.
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].first, app::ApplicationTitle());
  EXPECT_EQ(dialogs.errors[0].second, "Could not prepare SQL statement.");
  EXPECT_EQ(Take(), before);
  Type("banke");  // the lock gone, searching works again
  EXPECT_EQ(LookupState.CurrentEntryId, "1400");
}

TEST_F(LookupWindow, PromptGoesOnTheClickNotOnThePress) {
  Open(kBank);
  const QString prompt = QStringLiteral("请输入英语或汉字");
  QTest::mousePress(w->Edit1, Qt::LeftButton);
  EXPECT_EQ(w->Edit1->text(), prompt);
  // Releasing outside the box is not a click, so the prompt stays; a right click does not clear it
  // either.
  QTest::mouseRelease(w->Edit1, Qt::LeftButton, {}, QPoint(-4, -4));  // let go outside
  EXPECT_EQ(w->Edit1->text(), prompt);
  QTest::mouseClick(w->Edit1, Qt::RightButton);
  EXPECT_EQ(w->Edit1->text(), prompt);
  QTest::mousePress(w->Edit1, Qt::LeftButton);
  QTest::mouseRelease(w->Edit1, Qt::LeftButton);
  EXPECT_TRUE(w->Edit1->text().isEmpty());
}

TEST_F(LookupWindow, OnlyAPlainEnterInTheQuickSearchBoxRunsTheSearch) {
  Open(kBank);
  w->eso->setText(QStringLiteral("banker"));
  QTest::keyClick(w->eso, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(w->eso, Qt::Key_Return, Qt::AltModifier);
  QTest::keyClick(w->eso, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  QTest::keyClick(w->eso, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
  // Enter with Ctrl, Alt, or both, on either Enter key, runs no search.
  EXPECT_EQ(LookupState.PageCounter, 1);
  // Keypad Enter with only the keypad flag counts as a plain Enter.
  QTest::keyClick(w->eso, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(LookupState.CurrentEntryId, "1400");
  EXPECT_EQ(LookupState.PageCounter, 2);
  QTest::keyClick(w->eso, Qt::Key_Return, Qt::ShiftModifier);  // Shift types a return too
  EXPECT_EQ(LookupState.PageCounter, 3);
}

TEST_F(LookupWindow, WindowShowsWhatAWholeRepaintDraws) {
  // Captions of several lengths and lists long enough for a scroll bar: what a look-up
  // repaints (the caption's strip, the list, the page, the scroll bars) must leave the window
  // as drawing all of it afresh would.
  std::vector<FixtureRow> rows = {{1, "banker of the long caption and the longer entry", "x"},
                                  {2, "b", "<S C=\"d\">" + std::string(400, 'y') + "</S>"}};
  for (int i = 0; i < 60; ++i) rows.push_back({100 + i, "bank" + std::to_string(i), "z"});
  Open(rows);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  for (const char* text : {"banker", "b", "bank5", "ba", "banker"}) {
    Type(text);
    // No blinking caret in either picture.
    w->DBGridEh1->setFocus();
    QCoreApplication::processEvents();
    // grabWindow reads what is on screen, while grab renders the window afresh; the format is
    // matched so the images compare pixel by pixel.
    const QImage shown = w->screen()->grabWindow(w->winId()).toImage();
    const QImage drawn = w->grab().toImage().convertToFormat(shown.format());
    ASSERT_EQ(shown.size(), drawn.size()) << text;
    EXPECT_TRUE(shown == drawn) << text << ": the window differs from a whole repaint";
  }
}

TEST_F(LookupWindow, ListScrollBarDrawsItsHandleWhereTheListIs) {
  std::vector<FixtureRow> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({100 + i, "bank" + std::to_string(i), "z"});
  Open(rows);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  Type("bank");
  QScrollBar* bar = w->DBGridEh1->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QColor handle = bar->palette().color(QPalette::Button);
  // At the top the free track lies below the handle, at the bottom above it, so each pass picks
  // the page area on the free side.
  for (const bool atEnd : {false, true}) {
    if (atEnd) w->DBGridEh1->scrollToBottom();
    QCoreApplication::processEvents();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // The option mirrors the bar's state so the style computes the same handle rectangle it drew.
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.subControls = QStyle::SC_All;
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    const QRect page = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option,
        atEnd ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage, bar);
    ASSERT_TRUE(slider.isValid() && page.isValid()) << atEnd;
    const QImage image = bar->grab().toImage();
    // The handle's centre has the button colour and the free track's centre does not.
    EXPECT_EQ(image.pixelColor(slider.center()), handle) << atEnd;
    EXPECT_NE(image.pixelColor(page.center()), handle) << atEnd;
  }
}

// The shipped style sheet leaves the pages' base font to the entry view and names each
// class's element. A page using every class must look as it did with that font in the body
// rule and classes matched on any element.
TEST_F(LookupWindow, EntryPageLooksAsWithTheFontInItsStyleSheet) {
  // Read from the source tree, not the working folder.
  const std::string sheet =
      ReadBytes((fs::path(QINGHE_SOURCE_DIR) / "tools" / "dictbuild" / "encd.css").string());
  // Matches rules written as element.class followed by a brace and sorts the classes by element.
  const std::regex rule(R"((\w+)\.(\w+) \{)");
  std::vector<std::string> blocks, spans;
  std::string entry;
  for (std::sregex_iterator it(sheet.begin(), sheet.end(), rule), end; it != end; ++it) {
    const std::string element = (*it)[1], cls = (*it)[2];
    if (element == "div") blocks.push_back(cls);
    if (element == "span") spans.push_back(cls);
    if (element == "a") entry += "<a C=\"" + cls + "\" href=\"#able\">able</a> ";
  }
  ASSERT_GT(blocks.size(), 10u);
  ASSERT_GT(spans.size(), 5u);
  // Each block class gets a span class in turn, cycling through them with i % spans.size().
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string& span = spans[i % spans.size()];
    entry += "<div C=\"" + blocks[i] + "\">" + blocks[i] + " 释义 ǎ <S C=\"" + span + "\">" + span +
             " 汉字 [&#712;e&#618;bl]</S> text</div>";
  }
  // The sheet is put in place before Open, whose create_directory does nothing when the folder
  // exists.
  fs::create_directory("html");
  ui::WriteFileBytes("html/encd.css", sheet);
  Open({{5, "able", entry}});
  Type("able");
  ASSERT_EQ(LookupState.CurrentEntryId, "5");

  // The same page beside the sheet as it was, in a view with no font of its own.
  fs::create_directories("before/html");
  fs::copy_file(LookupState.PagePath, "before/html/page.html");
  // Rewrites each element.class rule at a line start to .class so classes match on any element.
  std::string before = std::regex_replace(sheet, std::regex(R"(\n\w+\.(\w+) \{)"), "\n.$1 {");
  // Puts the font into the body rule, for the view that has no font of its own.
  before =
      std::regex_replace(before, std::regex(R"(body \{ )"),
                         "body { font-family: \"Segoe UI\", \"DejaVu Sans\", \"Microsoft YaHei\", "
                         "\"WenQuanYi Micro Hei\", sans-serif; font-size: 10.5pt; ");
  // Confirms the rewrite produced a class-only rule.
  ASSERT_NE(before.find(".pos {"), std::string::npos);
  ui::WriteFileBytes("before/html/encd.css", before);
  ui::TEmbeddedWB plain;
  plain.resize(w->EmbeddedWB1->size());
  plain.Navigate(QDir::current().absoluteFilePath(QStringLiteral("before/html/page.html")));

  // Draws the whole document, not just the visible part, so content below the view's height is
  // compared too.
  const auto wholePage = [](ui::TEmbeddedWB& view) {
    QTextDocument* doc = view.document();
    QImage image(doc->size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->drawContents(&painter);
    return image;
  };
  // A child and a top-level widget grab into different pixel formats.
  const auto shot = [](QWidget& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(shot(*w->EmbeddedWB1), shot(plain));
  const QImage shown = wholePage(*w->EmbeddedWB1);
  // The page is taller than the view, so the whole-page comparison reaches past the first screen.
  EXPECT_GT(shown.height(), w->EmbeddedWB1->height());
  EXPECT_EQ(shown, wholePage(plain));
}

}  // namespace
