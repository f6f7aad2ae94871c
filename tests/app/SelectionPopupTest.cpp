/*
 * Tests the path a selected piece of text takes to a look-up popup. ReaderText strips what
 * surrounds a word and joins broken lines, and SelectionTextToLookUp decides whether a selection
 * is worth looking up. TSelectionFilter drops the same text repeated within a second, and the
 * Tflexora window shows the result in a TSelectionPopup while its own look-up state stays
 * untouched. The popup tests use the fixture's stores and settings file, which SetUp writes, and
 * check error boxes through dialogs. FakeSelection, set as services.selection, lets a test choose
 * what a read returns and whether reading needs the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "app/ReaderText.h"
#include "app/SelectionFilter.h"
#include "app/SelectionPopup.h"
#include "desktop/SelectionWatch.h"
#include "tests/app/AppFixture.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/PageZoom.h"

namespace {

using apptest::ReadFile;

// Each row pairs a selection with what ReaderText should keep. Quotes, brackets, dashes, ellipses
// and trailing periods around a word go, and so does a possessive 's or ’s. Inner apostrophes,
// abbreviation dots, a bare affix's hyphen and symbols such as ++ or # stay. A hyphen at a line
// break is joined away in "inter-\nnational" but kept in "Jean-\nPaul". Runs of whitespace become
// one space. Text made only of punctuation reads as empty.
TEST(ReaderTextTest, WhatStandsAroundAWordGoesWhatBelongsToItStays) {
  const struct {
    QString text;
    QString read;
  } cases[] = {
      {"children,", "children"},
      {"mice.", "mice"},
      {"“Went”", "Went"},
      {"(apple)", "apple"},
      {"[book];", "book"},
      {"'went'", "went"},
      {"\"bank\"", "bank"},
      {"dog's", "dog"},
      {"John’s,", "John"},
      {"(dog's)", "dog"},
      {"dogs’", "dogs"},
      {"inter-\nnational", "international"},
      {"inter-  \r\n  national", "international"},
      {"Jean-\nPaul", "Jean-Paul"},
      {"make up\nfor", "make up for"},
      {"  make\t up \n\n for  ", "make up for"},
      {"—well—", "well"},
      {"--well--", "well"},
      {"well...", "well"},
      {"...", ""},
      {"…", ""},
      {"“中国”。", "中国"},
      {"（苹果）；", "苹果"},
      {"《英语》", "英语"},
      {"“apple 苹果”，", "apple 苹果"},
      {"“Children,” she said.", "Children,” she said"},
      {"Hello", "Hello"},
      {"soft\u00ADhyphen", "softhyphen"},
      {"word —", "word"},
      {"word .", "word"},
      {"- word", "word"},
      {"« word »", "word"},
      // What belongs to the word.
      {"e.g.", "e.g."},
      {"(e.g.,", "e.g."},
      {"U.S.)", "U.S."},
      {"-ing", "-ing"},
      {"(-ing)", "-ing"},
      {"pre-", "pre-"},
      {"C++", "C++"},
      {"C#", "C#"},
      {"don't", "don't"},
      {"let's", "let's"},
      {"“It’s”", "It’s"},
      {"“don't.”", "don't"},
      {"rock 'n' roll", "rock 'n' roll"},
      {"state-of-the-art", "state-of-the-art"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Names the failing input, since every case reports from the same EXPECT lines.
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(app::ReaderText(c.text), c.read);
    EXPECT_EQ(app::ReaderText(c.read), c.read);  // read again, nothing changes
  }
}

// SentenceStartLowered gives a lowered form only for a capital followed by non-capitals. "NASA",
// "U.S.", text already lowercase and Chinese give nothing, while "I" gives "i". ChooseReaderText
// asks for the text as given first and tries the lowered form only if that finds nothing.
TEST(ReaderTextTest, ASentenceStartIsLoweredOnlyWhenOnlyThatIsFound) {
  const struct {
    QString text;
    QString lowered;  // empty: none
  } starts[] = {{"Hello", "hello"},
                {"Make up for", "make up for"},
                {"I", "i"},
                {"Éclair", "éclair"},
                {"NASA", ""},
                {"U.S.", ""},
                {"hello", ""},
                {"中国", ""},
                {"", ""}};
  for (const auto& c : starts) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(app::SentenceStartLowered(c.text).value_or(QString()), c.lowered);
  }

  // asked records every text the predicate was given, in order, so the test can see which forms
  // ChooseReaderText tried.
  QStringList asked;
  // only(word) builds a look-up that finds just that one word.
  const auto only = [&asked](const QString& word) {
    return [&asked, word](const QString& text) {
      asked << text;
      return text == word;
    };
  };
  EXPECT_EQ(app::ChooseReaderText("Went", only("Went")), "Went");
  EXPECT_EQ(asked, QStringList({"Went"}));
  asked.clear();
  // "Went" is not found, so the lowered "went" is asked second and chosen.
  EXPECT_EQ(app::ChooseReaderText("Went", only("went")), "went");
  EXPECT_EQ(asked, QStringList({"Went", "went"}));
  asked.clear();
  // When neither form is found, the text as given is kept.
  EXPECT_EQ(app::ChooseReaderText("Went", only("gone")), "Went");
  // NASA has no lowered form, so the look-up that would find "nASA" is never used and the original
  // comes back.
  EXPECT_EQ(app::ChooseReaderText("NASA", only("nASA")), "NASA");
}

// SelectionTextToLookUp returns the cleaned text, or nothing. Line breaks become spaces, and up to
// five words pass while six do not. The cleaned length may be at most 64 characters: a quoted run
// of 64 x's passes because its quotes go first. At least one Latin letter or Chinese character is
// needed. A control character or a U+FFFD replacement character rejects the whole selection.
TEST(SelectionFilterTest, WhatReadsLikeSomethingToLookUp) {
  const struct {
    QString selection;
    QString looked;  // empty: not looked up
  } cases[] = {
      {"apple", "apple"},
      {"  studies,\n", "studies"},
      {"“Went”", "Went"},
      {"a", "a"},
      {"银行", "银行"},
      {"ice cream", "ice cream"},
      {"one two three four five", "one two three four five"},
      {"one two three four five six", ""},
      {"café", "café"},
      {QString(64, QLatin1Char('x')), QString(64, QLatin1Char('x'))},
      {QString(65, QLatin1Char('x')), ""},
      {QString(10000, QLatin1Char('x')), ""},
      {"", ""},
      {" \t\n", ""},
      {"1234", ""},
      {"!?", ""},
      {"Ωμέγα", ""},  // no Latin letter, no Chinese character
      {"ab\x01"
       "cd",
       ""},
      {"line one\nline two", "line one line two"},
      {"one two three\nfour five six", ""},
      {"“" + QString(64, QLatin1Char('x')) + "”", QString(64, QLatin1Char('x'))},
      {"(1234)", ""},
      {"...", ""},
      {QString::fromUtf8("ab\xef\xbf\xbd"), ""},  // bytes that were no text
      {"3 apples", "3 apples"},
  };
  for (const auto& c : cases) {
    // left(40) keeps the trace short for the 10000-character case.
    SCOPED_TRACE(c.selection.left(40).toStdString());
    const std::optional<QString> looked = app::SelectionTextToLookUp(c.selection);
    EXPECT_EQ(looked.value_or(QString()), c.looked);
  }
}

// Accept drops text whose cleaned form matches the last accepted one less than 1000 ms later.
// Traced: bank at 1001 passes, because river came in between. bank at 2000 is dropped (999 ms),
// but at 2001 it passes (exactly 1000 ms). The rejected "12" does not reset the window. Dropped
// repeats at 2500 and 2900 do not renew it, so "“bank”" at 3001 passes, 1000 ms after 2001.
TEST(SelectionFilterTest, TheSameTextAgainWithinASecondIsDropped) {
  app::TSelectionFilter filter;
  const struct {
    QString selection;
    std::int64_t ms;
    bool looked;
  } steps[] = {
      {"bank", 0, true},     {"bank ", 400, false},  {"bank", 999, false},   {"river", 1000, true},
      {"bank", 1001, true},  {"bank", 2000, false},  {"bank", 2001, true},   {"12", 2002, false},
      {"bank", 2500, false}, {"bank.", 2900, false}, {"“bank”", 3001, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.ms);
    EXPECT_EQ(filter.Accept(s.selection, s.ms).has_value(), s.looked);
  }
}

// Fixture with a small store: "zebra" has an index row but no entry, and "studies" links to
// "#study". The settings file sits in the test's folder, so windows made one after another in a
// test share the toggle's state.
class SelectionPopupTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    WriteMarker();
    testsupport::WriteFixtureStores({{1, "able", "a1"},
                                     {2, "bear", "b1"},
                                     {3, "studies", "<a C=\"fw\" href=\"#study\">study</a> 的复数"},
                                     {4, "study", "s1"},
                                     {5, "zebra", std::nullopt},
                                     {6, "éclair", "e1"}});
    // Gives the toggle a writable place to be remembered.
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
  }
  // The window with the popup switched on, as a user does it.
  std::unique_ptr<Tflexora> Window() {
    // Goes through click so the toggle's own handler runs. It only clicks when the toggle is off,
    // so a state remembered as on is not flipped back.
    auto w = std::make_unique<Tflexora>(services);
    if (!w->ToolButton6->isChecked()) w->ToolButton6->click();
    return w;
  }
};

// Each block destroys its window before the next one starts. The remembered state is therefore
// read by a fresh window from the settings file, not kept in memory.
TEST_F(SelectionPopupTest, ToggleSitsInTheSixthPlaceIsOffAtFirstAndIsRemembered) {
  {
    Tflexora w(services);
    EXPECT_EQ(w.ToolButton6->parentWidget(), w.ToolBar1);
    EXPECT_EQ(w.ToolButton6->geometry(), QRect(115, 0, 23, 22));
    EXPECT_EQ(w.ToolButton6->toolTip(), QStringLiteral("划词翻译"));
    EXPECT_FALSE(w.ToolButton6->icon().pixmap(16, 16).isNull());
    EXPECT_TRUE(w.ToolButton6->isCheckable());
    EXPECT_FALSE(w.ToolButton6->isChecked());
    // With the toggle off, a selection makes no popup at all.
    w.SelectionChanged(QStringLiteral("bear"));
    EXPECT_EQ(w.Popup(), nullptr);
    w.ToolButton6->click();
  }
  {
    Tflexora w(services);
    EXPECT_TRUE(w.ToolButton6->isChecked());
    w.ToolButton6->click();
  }
  Tflexora w(services);
  EXPECT_FALSE(w.ToolButton6->isChecked());
  EXPECT_TRUE(dialogs.errors.empty());
}

// The settings path runs through a name that is not a folder, so the save fails. The toggle still
// turns on, and one error box names the path.
TEST_F(SelectionPopupTest, ASettingsFileThatCannotBeWrittenIsReported) {
  services.settingsFile = QStringLiteral("ado.dll/settings.ini");  // under a file
  Tflexora w(services);
  w.ToolButton6->click();
  EXPECT_TRUE(w.ToolButton6->isChecked());  // on for this run all the same
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].second.find("ado.dll/settings.ini"), std::string::npos);
}

// The popup looks a selection up as the search box would. The window's current word, page counter,
// search term and row count must stay as they were.
TEST_F(SelectionPopupTest, ShowsTheEntryTheSearchBoxWouldShowAndLeavesTheWindowAlone) {
  const auto w = Window();
  const TLookupState before = LookupState;
  const int rows = w->ClientDataSet1->RecordCount();

  w->SelectionChanged(QStringLiteral("  studies \n"));
  app::TSelectionPopup* popup = w->Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("studies"));
  // The popup must not take the focus from the application the text was selected in.
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
  // The popup writes its page to html/popup.html, and the entry's link markup survives there.
  EXPECT_NE(ReadFile("html/popup.html").find("href=\"#study\""), std::string::npos);
  EXPECT_TRUE(popup->View->toPlainText().startsWith(QStringLiteral("studies")));
  EXPECT_EQ(LookupState.CurrentWord, before.CurrentWord);
  EXPECT_EQ(LookupState.PageCounter, before.PageCounter);
  EXPECT_EQ(LookupState.SearchTerm, before.SearchTerm);
  EXPECT_EQ(w->ClientDataSet1->RecordCount(), rows);

  // As a reader means it, and the popup says which text it looked up.
  w->SelectionChanged(QStringLiteral("“Studies,”"));
  // The title is the headword of the row found, while TextLabel and Text() keep the cleaned
  // selection with its capital.
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("studies"));
  EXPECT_EQ(popup->TextLabel->text(), QStringLiteral("Studies"));
  EXPECT_EQ(popup->Text(), QStringLiteral("Studies"));
  // A capital at a sentence start is lowered when only that finds a row.
  w->SelectionChanged(QStringLiteral("Éclair."));
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("éclair"));
  EXPECT_EQ(popup->TextLabel->text(), QStringLiteral("éclair"));
  // A miss shows one line naming the text as selected, capital included.
  w->SelectionChanged(QStringLiteral("Xylophone"));
  EXPECT_EQ(popup->View->toPlainText(), QStringLiteral("没有找到：Xylophone"));
  EXPECT_EQ(popup->TextLabel->text(), QStringLiteral("Xylophone"));

  // A word start like the search box: "stu" shows the first row; a new selection replaces it.
  w->SelectionChanged(QStringLiteral("stu"));
  // The same popup object is reused for every selection.
  EXPECT_EQ(w->Popup(), popup);
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("studies"));
  w->SelectionChanged(QStringLiteral("b"));
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("bear"));

  // Nothing found, or an index row without its entry: one line, no box.
  for (const char* missing : {"xylophone", "zebra"}) {
    w->SelectionChanged(QString::fromUtf8(missing));
    EXPECT_EQ(popup->View->toPlainText(),
              QStringLiteral("没有找到：") + QString::fromUtf8(missing));
  }
  // A new zoom lays the popup out again and keeps what it says, not the entry shown before.
  w->PageZoom->SetPercent(150);
  EXPECT_EQ(popup->View->ZoomPercent(), 150);
  EXPECT_EQ(popup->View->toPlainText(), QStringLiteral("没有找到：zebra"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
}

// Removing enci.edt makes the look-up fail. The failure is written into the popup page, and it is
// neither a not-found line nor an error box.
TEST_F(SelectionPopupTest, AStoreFailureIsSaidInThePopupNotInABox) {
  const auto w = Window();
  std::filesystem::remove("enci.edt");
  w->SelectionChanged(QStringLiteral("bear"));
  ASSERT_NE(w->Popup(), nullptr);
  EXPECT_TRUE(w->Popup()->isVisible());
  EXPECT_FALSE(w->Popup()->View->toPlainText().isEmpty());
  EXPECT_FALSE(w->Popup()->View->toPlainText().startsWith(QStringLiteral("没有找到")));
  EXPECT_TRUE(dialogs.errors.empty());
}

// The session's selection as a test sets it.
class FakeSelection : public ui::TSelectionWatch {
 public:
  QString text;
  int reads = 0;
  // Read sees the selection only with the focus, and no window of ours has it (native Wayland).
  bool wantsFocus = false;
  void Read(std::function<void(const QString&)> done) override {
    ++reads;
    done(text);
  }
  bool WantsFocus() const override { return wantsFocus; }
};

TEST_F(SelectionPopupTest, TheWatchedSelectionReachesThePopupOnlyWhileTheToggleIsOn) {
  FakeSelection selection;
  services.selection = &selection;
  Tflexora w(services);
  // The toggle is still off, so a change from the watch shows nothing.
  emit selection.Changed(QStringLiteral("bear"));
  EXPECT_EQ(w.Popup(), nullptr);
  w.ToolButton6->click();
  emit selection.Changed(QStringLiteral("studies,"));
  ASSERT_NE(w.Popup(), nullptr);
  EXPECT_TRUE(w.Popup()->isVisible());
  EXPECT_EQ(w.Popup()->windowTitle(), QStringLiteral("studies"));
  EXPECT_TRUE(dialogs.errors.empty());
}

// LookUpSelection works with the toggle off. When WantsFocus is false, it reads the selection
// once, right away, and cleans it as any selection.
TEST_F(SelectionPopupTest, AKeyShowsTheSelectionWithTheToggleOffAndSaysWhenThereIsNone) {
  FakeSelection selection;
  services.selection = &selection;
  Tflexora w(services);
  ASSERT_FALSE(w.ToolButton6->isChecked());
  const std::string before = LookupState.CurrentWord;
  selection.text = QStringLiteral(" Bear. ");
  w.LookUpSelection();
  ASSERT_NE(w.Popup(), nullptr);
  EXPECT_TRUE(w.Popup()->isVisible());
  EXPECT_EQ(w.Popup()->windowTitle(), QStringLiteral("bear"));
  // Read at once where the selection is watched (X11, data-control, XWayland): no waiting.
  EXPECT_EQ(selection.reads, 1);
  EXPECT_FALSE(w.Popup()->Awaiting());
  EXPECT_TRUE(w.Popup()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  // The same again at once: asked for, so shown, unlike a selection that merely came back.
  w.Popup()->hide();
  w.LookUpSelection();
  EXPECT_TRUE(w.Popup()->isVisible());

  // An empty selection, control characters and an overlong run all fail the look-up rules. The
  // popup still comes up, with the application's name as title and no Text, to say nothing is
  // selected.
  for (const QString& nothing : {QString(), QStringLiteral("\x01\x02"), QString(300, QChar('x'))}) {
    selection.text = nothing;
    w.Popup()->hide();
    w.LookUpSelection();
    EXPECT_TRUE(w.Popup()->isVisible());
    EXPECT_EQ(w.Popup()->windowTitle(), QApplication::applicationName());
    EXPECT_TRUE(w.Popup()->Text().isEmpty());
  }
  EXPECT_EQ(LookupState.CurrentWord, before);  // the main window is left alone
  EXPECT_TRUE(dialogs.errors.empty());
}

// When the selection can only be read with the focus, the popup shows a waiting line without
// reading. It allows the focus (no WindowDoesNotAcceptFocus) and starts a one-second single-shot
// timer.
TEST_F(SelectionPopupTest, WhereOnlyTheFocusedReadTheKeyBringsThePopupUpFirstThenShowsIt) {
  FakeSelection selection;
  services.selection = &selection;
  // If this were read before the focus came, the title would be "studies" instead of the waiting
  // line.
  selection.text = QStringLiteral("studies");  // what an unfocused read must not see
  Tflexora w(services);
  w.ToolButton6->click();  // the toggle on too
  selection.wantsFocus = true;
  w.LookUpSelection();
  app::TSelectionPopup* popup = w.Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->View->toPlainText(), QStringLiteral("正在读取选中的文字…"));
  EXPECT_TRUE(popup->Text().isEmpty());
  EXPECT_EQ(selection.reads, 0);
  EXPECT_TRUE(popup->AwaitTimer()->isActive());
  EXPECT_EQ(popup->AwaitTimer()->interval(), 1000);
  EXPECT_TRUE(popup->AwaitTimer()->isSingleShot());
  EXPECT_FALSE(popup->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

  // The focus came and the compositor handed the selection over: cleaned as any key's.
  selection.wantsFocus = false;
  // A change arriving during the wait is taken as the answer. The timer stops, and the text is
  // cleaned to "Bear" and looked up as "bear".
  emit selection.Changed(QStringLiteral(" Bear. "));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("bear"));
  EXPECT_EQ(popup->Text(), QStringLiteral("Bear"));
  EXPECT_FALSE(popup->Awaiting());
  EXPECT_FALSE(popup->AwaitTimer()->isActive());
  // Later selections are the toggle's again.
  emit selection.Changed(QStringLiteral("studies"));
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("studies"));
  EXPECT_TRUE(dialogs.errors.empty());
}

// AwaitOver is called directly, as the timer's end would call it. If WantsFocus is still true at
// that point, nothing is read and the held "bear" is never seen. If it has turned false, one read
// takes what is held: empty gives the nothing-selected line, "Bear" gives the entry.
TEST_F(SelectionPopupTest, WhereOnlyTheFocusedReadNothingHandedOverInTimeIsNothingSelected) {
  FakeSelection selection;
  services.selection = &selection;
  Tflexora w(services);
  // No focus by then: nothing is read. The focus but no hand-over: what Qt holds is read.
  const struct {
    bool focusCame;
    QString held;
    QString title;
    QString page;
  } cases[] = {
      {false, QStringLiteral("bear"), QApplication::applicationName(),
       QStringLiteral("没有选中可查的文字")},
      {true, QString(), QApplication::applicationName(), QStringLiteral("没有选中可查的文字")},
      {true, QStringLiteral("Bear"), QStringLiteral("bear"), QString()},
  };
  for (const auto& c : cases) {
    selection.text = c.held;
    selection.reads = 0;
    selection.wantsFocus = true;
    w.LookUpSelection();
    app::TSelectionPopup* popup = w.Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Awaiting());
    selection.wantsFocus = !c.focusCame;
    popup->AwaitOver();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->Awaiting());
    EXPECT_EQ(selection.reads, c.focusCame ? 1 : 0);
    EXPECT_EQ(popup->windowTitle(), c.title);
    if (!c.page.isEmpty()) {
      EXPECT_EQ(popup->View->toPlainText(), c.page);
    }
    // What comes after the wait is no answer to it (the toggle is off).
    emit selection.Changed(QStringLiteral("studies"));
    EXPECT_EQ(popup->windowTitle(), c.title);
  }

  // Sent away while it waited: the hand-over that follows shows nothing.
  selection.wantsFocus = true;
  w.LookUpSelection();
  // Hiding ends the wait, so the change that follows is not answered.
  w.Popup()->hide();
  EXPECT_FALSE(w.Popup()->Awaiting());
  emit selection.Changed(QStringLiteral("bear"));
  EXPECT_FALSE(w.Popup()->isVisible());
  EXPECT_TRUE(dialogs.errors.empty());
}

// MainButton hides the popup and puts the word into the search box, making it the window's current
// word. Escape hides the popup. Switching the toggle off hides it and ignores later selections.
TEST_F(SelectionPopupTest, ShowInMainWindowEscAndTheToggleClose) {
  const auto w = Window();
  w->SelectionChanged(QStringLiteral("studies"));
  app::TSelectionPopup* popup = w->Popup();
  ASSERT_NE(popup, nullptr);
  popup->MainButton->click();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("studies"));
  EXPECT_EQ(LookupState.CurrentWord, "studies");

  w->SelectionChanged(QStringLiteral("bear"));
  ASSERT_TRUE(popup->isVisible());
  QTest::keyClick(popup, Qt::Key_Escape);
  EXPECT_FALSE(popup->isVisible());

  w->SelectionChanged(QStringLiteral("able"));
  ASSERT_TRUE(popup->isVisible());
  w->ToolButton6->click();
  EXPECT_FALSE(popup->isVisible());
  w->SelectionChanged(QStringLiteral("study"));
  EXPECT_FALSE(popup->isVisible());
}

// For each corner, the centre and the top-right point, ShowFor keeps the whole frame on the
// available screen area and never covers the pointer.
TEST_F(SelectionPopupTest, StaysOnTheScreenNearThePointer) {
  const auto w = Window();
  w->SelectionChanged(QStringLiteral("bear"));
  app::TSelectionPopup* popup = w->Popup();
  ASSERT_NE(popup, nullptr);
  const QRect screen = popup->screen()->availableGeometry();
  for (const QPoint near : {screen.topLeft(), screen.bottomRight(), screen.center(),
                            QPoint(screen.right(), screen.top())}) {
    popup->hide();
    popup->ShowFor(QStringLiteral("able"), near);
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << near.x() << "," << near.y();
    EXPECT_FALSE(popup->frameGeometry().contains(near));
  }
}

// NoClicksOutside chooses how the popup goes away. When false, no timer runs. When true, a
// 10-second single-shot timer runs, and Unattended, the handler tested here, hides the popup and
// stops the timer.
TEST_F(SelectionPopupTest, WhereNoClickElsewhereIsSeenItGoesAsANotificationDoes) {
  const auto w = Window();
  w->SelectionChanged(QStringLiteral("bear"));
  app::TSelectionPopup* popup = w->Popup();
  ASSERT_NE(popup, nullptr);
  // Sends bare activation events straight to the popup, so focus changes can be played without a
  // window manager.
  const auto send = [popup](QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(popup, &event);
  };
  const auto enter = [popup] {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(popup, &event);
  };
  // X11 (clicks elsewhere are seen there): nothing of the kind; the focus going goes with it
  // only once the pointer was over it.
  popup->hide();
  popup->NoClicksOutside = false;
  popup->ShowFor(QStringLiteral("bear"), QPoint(10, 10));
  EXPECT_FALSE(popup->UnattendedTimer()->isActive());
  send(QEvent::WindowActivate);
  send(QEvent::WindowDeactivate);
  EXPECT_TRUE(popup->isVisible());

  popup->hide();
  popup->NoClicksOutside = true;
  // Left alone, it goes after a while; each look-up gives the time again.
  popup->ShowFor(QStringLiteral("bear"), QPoint(10, 10));
  EXPECT_TRUE(popup->UnattendedTimer()->isActive());
  EXPECT_EQ(popup->UnattendedTimer()->interval(), 10000);
  EXPECT_TRUE(popup->UnattendedTimer()->isSingleShot());
  // Stopping the timer first shows that the next look-up is what starts it again.
  popup->UnattendedTimer()->stop();
  w->SelectionChanged(QStringLiteral("able"));
  EXPECT_TRUE(popup->UnattendedTimer()->isActive());
  popup->Unattended();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(popup->UnattendedTimer()->isActive());
  // The pointer over it keeps it until it leaves.
  popup->ShowFor(QStringLiteral("bear"), QPoint(10, 10));
  // The pointer entering stops the timer, so a later Unattended leaves the popup up.
  enter();
  EXPECT_FALSE(popup->UnattendedTimer()->isActive());
  popup->Unattended();
  EXPECT_TRUE(popup->isVisible());
  // The focus it was given going elsewhere (GNOME focuses it) is the click elsewhere.
  popup->hide();
  popup->ShowFor(QStringLiteral("bear"), QPoint(10, 10));
  send(QEvent::WindowActivate);
  send(QEvent::WindowDeactivate);
  EXPECT_FALSE(popup->isVisible());
  // A focus it had while shown before does not count for the next showing.
  popup->ShowFor(QStringLiteral("bear"), QPoint(10, 10));
  send(QEvent::WindowDeactivate);
  EXPECT_TRUE(popup->isVisible());
}

}  // namespace

namespace {

// ShowWordAt places the popup fully below the given line rect, and a non-word such as "1,024"
// gives a message. ShowPictureWords lists words as links whose targets are their indexes, escaped
// as HTML, and index 1 is looked up at once. Activating link "0" looks up "able". An empty list
// with -1 gives the no-text message.
TEST_F(SelectionPopupTest, AWordPointedAtShowsBelowItsLineAndAPicturesWordsAreLinks) {
  FakeSelection selection;
  services.selection = &selection;
  Tflexora w(services);
  ASSERT_FALSE(w.ToolButton6->isChecked());
  selection.text = QStringLiteral("bear");
  // The popup only exists after a first look-up, so one is made before its methods are called
  // directly.
  w.LookUpSelection();  // makes the popup
  app::TSelectionPopup& popup = *w.Popup();
  const QRect line(200, 300, 400, 18);
  popup.ShowWordAt(QStringLiteral("“Studies,”"), line);
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.windowTitle(), QStringLiteral("studies"));
  EXPECT_FALSE(popup.frameGeometry().intersects(line));
  EXPECT_GT(popup.frameGeometry().top(), line.bottom());
  EXPECT_FALSE(popup.WordsLabel->isVisible());

  popup.SayAt(QStringLiteral("正在识别…"), line);
  EXPECT_EQ(popup.View->toPlainText(), QStringLiteral("正在识别…"));
  popup.ShowWordAt(QStringLiteral("1,024"), line);
  EXPECT_EQ(popup.View->toPlainText(), QStringLiteral("指针下没有可查的文字"));

  popup.ShowPictureWords({QStringLiteral("able"), QStringLiteral("bear"), QStringLiteral("<b>")}, 1,
                         line);
  EXPECT_TRUE(popup.WordsLabel->isVisible());
  EXPECT_EQ(popup.windowTitle(), QStringLiteral("bear"));
  EXPECT_TRUE(popup.WordsLabel->text().contains(QStringLiteral("&lt;b&gt;")));
  emit popup.WordsLabel->linkActivated(QStringLiteral("0"));
  EXPECT_EQ(popup.windowTitle(), QStringLiteral("able"));
  popup.ShowPictureWords({}, -1, line);
  EXPECT_EQ(popup.View->toPlainText(), QStringLiteral("图片里没有可查的文字"));
  EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
