// The recordings of the user's dictionaries: sound links in our page and in the MDict frame,
// the speak buttons preferring a recording of the accent chosen, and failures told in the
// status line, over dictionaries in memory and a player that records what it is asked.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/ShelfManager.h"
#include "app/RecordingPlayer.h"
#include "app/SelectionPopup.h"
#include "shelf/ArticleSection.h"
#include "shelf/Shelf.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FakeDictionaries.h"
#include "tests/entry/RecordingSpeech.h"
#include "ui/Controls.h"
#include "ui/EmbeddedWB.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Records each Play call's bytes and name in call order and counts Stop calls. The tests read
// `played` to see which recording reached the player and in what order, and read `stops` to see
// that a speak button silenced the player.
struct FakeSoundPlayer : ui::ISoundPlayer {
  struct Played {
    QByteArray data;
    QString name;
  };
  std::vector<Played> played;
  int stops = 0;
  void Play(const QByteArray& data, const QString& name) override {
    played.push_back({data, name});
  }
  void Stop() override { ++stops; }
};

TEST(SoundLinkTest, OurPageNamesTheRecordingAndItsDictionaryInAFragment) {
  const QString html = shelf::OurLinks(
      QStringLiteral("<a href=\"sound://_plant%23_uss_1.mp3\">a</a> "
                     "<A HREF='sound://uk/a b&amp;c.spx'>b</A> <a href=\"#go\">go</a>"),
      7);
  // This only matches double-quoted, lowercase hrefs. Getting a target for the single-quoted
  // "HREF" link therefore also shows that the rewrite emits that one form.
  const std::regex href("href=\"#([^\"]*)\"");
  std::vector<std::optional<shelf::TSoundTarget>> targets;
  const std::string text = html.toStdString();
  for (auto it = std::sregex_iterator(text.begin(), text.end(), href); it != std::sregex_iterator();
       ++it) {
    // As the view hands a fragment on: decoded.
    const QUrl link(QStringLiteral("#") + QString::fromStdString((*it)[1].str()));
    // Decoding here undoes whatever escaping OurLinks applied, so each name compared below is the
    // name SoundTarget receives from a real click.
    targets.push_back(shelf::SoundTarget(link.fragment(QUrl::FullyDecoded)));
  }
  // The third match is the plain "#go" anchor. It passes through the rewrite unchanged and must
  // not read as a sound link.
  ASSERT_EQ(targets.size(), 3u) << text;
  ASSERT_TRUE(targets[0] && targets[1]) << text;
  EXPECT_EQ(targets[0]->id, 7);
  EXPECT_EQ(targets[0]->name, QStringLiteral("_plant%23_uss_1.mp3"));
  EXPECT_EQ(targets[1]->name, QStringLiteral("uk/a b&c.spx"));
  EXPECT_FALSE(targets[2]);
  // Each of these is rejected: an empty rest, an id with no name, an id that is not a number,
  // another qinghe link kind, and an ordinary anchor.
  for (const char* none :
       {"qinghe:sound:", "qinghe:sound:7/", "qinghe:sound:x/a.mp3", "qinghe:fold:7", "go"})
    EXPECT_FALSE(shelf::SoundTarget(QString::fromUtf8(none))) << none;
}

// Has two in-memory dictionaries. "oxford" holds British, American and an escaped-name recording
// for cat, and an entry for go with none. "webster" holds one wav for cat.
class RecordingPlayerTest : public AppTest {
 protected:
  RecordingPlayerTest() {
    testsupport::WriteFixtureStores(
        {{1, "cat", "<div C=\"trans\">n. 猫</div>"}, {2, "go", "<div C=\"trans\">v. 去</div>"}});
    WriteMarker();
    // The settings file sits in the test's folder, so an accent saved by one window is read by the
    // next window built on the same services.
    services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
    services.openDictionary = library.Opener();
    // The player and the voice are handed over by address, so these fixture members must outlive
    // every window a test makes.
    services.sounds = &player;
    services.speech = &speech;
    // The plant resource is stored under "#" while its link writes "%23". A click only plays
    // "PLANT" if the lookup undoes that escape, and the name passed to the player keeps the
    // escape.
    library.byTitle["oxford"]["cat"] = {
        {"cat",
         "<b>cat</b> BrE <a href=\"sound://cat__gb_1.mp3\">1</a> NAmE "
         "<a href=\"sound://cat__us_1.mp3\">2</a> <a href=\"sound://_plant%23_uss_1.mp3\">"
         "3</a>"}};
    // The go entry has no sound link, which gives the tests their voice-fallback case and a page
    // on which FirstSoundLink finds nothing.
    library.byTitle["oxford"]["go"] = {{"go", "<b>go</b> no recording"}};
    library.resourcesByTitle["oxford"] = {
        {"cat__gb_1.mp3", "GB-CAT"}, {"cat__us_1.mp3", "US-CAT"}, {"_plant#_uss_1.mp3", "PLANT"}};
    library.byTitle["webster"]["cat"] = {{"cat", "<a href=\"sound://cat.wav\">webster</a>"}};
    library.resourcesByTitle["webster"] = {{"cat.wav", "WEBSTER-CAT"}};
  }

  // Writes a one-byte file for each name under dicts/, adds them all to the shelf at once, and
  // waits up to 20 s for loading. Shelf items follow the order of the names, which the frame test
  // relies on. The processEvents call lets queued UI updates land before the test looks at the
  // window.
  std::unique_ptr<Tflexora> WindowWith(std::initializer_list<const char*> names) {
    auto w = std::make_unique<Tflexora>(services);
    QStringList files;
    for (const char* name : names) {
      const fs::path p = dir_.path() / "dicts" / name;
      fs::create_directories(p.parent_path());
      // The content does not matter; the file only has to exist, because the dictionary is opened
      // through the fake library.
      std::ofstream(p) << "x";
      files << QString::fromStdString(p.string());
    }
    w->Shelf().AddFiles(files);
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a helper that returns a
    // value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Shelf().Busy(); }, 20000));
    QApplication::processEvents();
    return w;
  }
  // The link of the page's first sound link (of the recording named, when given).
  std::optional<QUrl> FirstSoundLink(const std::string& name = "") const {
    // The page file is rewritten for each look-up, so this reads the entry shown last.
    const std::string page = ReadFile(LookupState.PagePath);
    std::size_t at = page.find("href=\"#qinghe:sound:");
    // "at + 6" skips `href="`, so the quote found is the closing one. The search moves on while
    // the text up to that quote lacks the name; an empty name matches the first link.
    while (at != std::string::npos &&
           page.substr(at, page.find('"', at + 6) - at).find(name) == std::string::npos)
      at = page.find("href=\"#qinghe:sound:", at + 1);
    if (at == std::string::npos) return std::nullopt;
    // "from" points at the "#". For example, a link `href="#qinghe:sound:7/x.mp3"` found at 100
    // gives from = 106 and the fragment-only URL "#qinghe:sound:7/x.mp3", as the view would hand
    // it on.
    const std::size_t from = at + 6;
    return QUrl(QString::fromStdString(page.substr(from, page.find('"', from) - from)));
  }

  FakeLibrary library;
  FakeSoundPlayer player;
  testsupport::RecordingSpeech speech;
};

// Only the plant link is left in cat's entry, so the first sound link on the page is the one with
// the escaped name.
TEST_F(RecordingPlayerTest, ASoundLinkInOurPagePlaysItsDictionarysRecording) {
  library.byTitle["oxford"]["cat"] = {{"cat", "<a href=\"sound://_plant%23_uss_1.mp3\">plant</a>"}};
  auto w = WindowWith({"oxford.ifo"});
  w->Edit1->setText(QStringLiteral("cat"));
  const std::optional<QUrl> link = FirstSoundLink();
  ASSERT_TRUE(link);
  // The signal is emitted directly, standing for a click in the page.
  emit w->EmbeddedWB1->anchorClicked(*link);
  ASSERT_EQ(player.played.size(), 1u);
  EXPECT_EQ(player.played[0].data, QByteArray("PLANT"));
  EXPECT_EQ(player.played[0].name, QStringLiteral("_plant%23_uss_1.mp3"));
  // Neither a look-up nor a box.
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("cat"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_TRUE(speech.calls.empty());
}

// The view factory keeps the window's view together with the resource loader and link handler the
// window gave it. The test then calls that handler as the MDict frame would, with the source
// dictionary's id and a sound URL.
TEST_F(RecordingPlayerTest, ASoundLinkInTheFramePlaysTheRecordingOfTheDictionaryItCameFrom) {
  FakeArticleView* view = nullptr;
  services.articleViews = [&](QWidget* parent, ui::TResourceLoader loader,
                              ui::TLinkHandler follow) -> std::unique_ptr<ui::TArticleView> {
    auto v = std::make_unique<FakeArticleView>(parent);
    v->resources = std::move(loader);
    v->links = std::move(follow);
    view = v.get();
    return v;
  };
  auto w = WindowWith({"oxford.ifo", "webster.mdx"});
  w->Edit1->setText(QStringLiteral("cat"));
  ASSERT_NE(view, nullptr);
  // The ids are read from the shelf, not assumed; index 1 is webster because WindowWith adds the
  // names in the order given.
  const int webster = w->Shelf().Items()[1].id;
  const int oxford = w->Shelf().Items()[0].id;
  // The frame hands the name on with its escapes undone.
  for (const auto& [source, name, bytes] : {std::tuple{webster, "cat.wav", "WEBSTER-CAT"},
                                            std::tuple{oxford, "_plant#_uss_1.mp3", "PLANT"}}) {
    QUrl link;
    link.setScheme(QStringLiteral("sound"));
    link.setPath(QString::fromUtf8(name));
    view->links(source, link);
    ASSERT_FALSE(player.played.empty());
    EXPECT_EQ(player.played.back().data, QByteArray(bytes));
    EXPECT_EQ(player.played.back().name, QString::fromUtf8(name));
  }
  // One play per link, with none left over from building the window or looking up cat.
  EXPECT_EQ(player.played.size(), 2u);
  EXPECT_EQ(w->Edit1->text(), QStringLiteral("cat"));
  EXPECT_FALSE(w->SoundStatus->isVisible());
}

TEST_F(RecordingPlayerTest, TheSpeakButtonPlaysTheRecordingOfTheAccentChosenElseTheVoiceSpeaks) {
  auto w = WindowWith({"oxford.ifo"});
  w->show();
  w->Edit1->setText(QStringLiteral("cat"));
  // The default accent is British, so the hint names oxford and 英音, and the click plays the gb
  // recording.
  EXPECT_EQ(w->ToolButton1->toolTip(), QStringLiteral("播放真人发音（oxford，英音）"));
  w->ToolButton1->click();
  ASSERT_EQ(player.played.size(), 1u);
  EXPECT_EQ(player.played[0].data, QByteArray("GB-CAT"));
  EXPECT_EQ(player.played[0].name, QStringLiteral("cat__gb_1.mp3"));
  EXPECT_TRUE(speech.calls.empty());
  // Clicking also silences the player, at least once, before anything new is heard.
  EXPECT_GE(player.stops, 1);

  // 美音, chosen in the manager, is heard from now on and kept for the next run.
  w->Label7->clicked();
  ASSERT_NE(w->ShelfManager(), nullptr);
  EXPECT_EQ(w->ShelfManager()->AccentBox->currentText(), QStringLiteral("英音"));
  // Index 1 is 美音. The hint changes without a new look-up, and the choice is written as "American"
  // under Recordings/Accent.
  w->ShelfManager()->AccentBox->setCurrentIndex(1);
  EXPECT_EQ(w->ToolButton1->toolTip(), QStringLiteral("播放真人发音（oxford，美音）"));
  w->ToolButton1->click();
  EXPECT_EQ(player.played.back().data, QByteArray("US-CAT"));
  EXPECT_EQ(QSettings(services.settingsFile, QSettings::IniFormat)
                .value(QStringLiteral("Recordings/Accent"))
                .toString(),
            QStringLiteral("American"));

  // A word without a recording: the voice, as ever, and a click silences the recording.
  w->Edit1->setText(QStringLiteral("go"));
  // Go has no recording, so the hint falls back to the voice even with an accent chosen.
  EXPECT_EQ(w->ToolButton1->toolTip(), QStringLiteral("朗读单词"));
  const int stops = player.stops;
  const std::size_t plays = player.played.size();
  w->ToolButton1->click();
  EXPECT_EQ(player.played.size(), plays);
  EXPECT_GT(player.stops, stops);
  // This is the speech fake's whole log for this one click, since nothing had spoken before in
  // this test.
  EXPECT_EQ(speech.calls, (std::vector<std::string>{"count", "speak 2 ''", "speak 1 'go'"}));

  // The selection popup's button does the same, and says so.
  w->ToolButton6->click();
  // After ToolButton6 and a selection change, the window has a popup whose hint and playing follow
  // the same accent.
  w->SelectionChanged(QStringLiteral("cat"));
  ASSERT_NE(w->Popup(), nullptr);
  w->Popup()->ShowFor(QStringLiteral("cat"), QPoint(10, 10));
  EXPECT_EQ(w->Popup()->SpeakButton->toolTip(), QStringLiteral("播放真人发音（oxford，美音）"));
  w->Popup()->SpeakButton->click();
  EXPECT_EQ(player.played.back().data, QByteArray("US-CAT"));
  w->Popup()->ShowFor(QStringLiteral("go"), QPoint(10, 10));
  EXPECT_EQ(w->Popup()->SpeakButton->toolTip(), QStringLiteral("朗读单词"));
  w->close();

  // A second window on the same services reads the accent back from the settings file. Its hint
  // names oxford again once its shelf has loaded.
  Tflexora again(services);
  QTRY_VERIFY_WITH_TIMEOUT(!again.Shelf().Busy(), 20000);
  EXPECT_EQ(again.RecordingPlayer().Accent(), shelf::TAccent::American);
  again.Edit1->setText(QStringLiteral("cat"));
  EXPECT_EQ(again.ToolButton1->toolTip(), QStringLiteral("播放真人发音（oxford，美音）"));
  EXPECT_TRUE(dialogs.errors.empty());
}

// With no player, even a word with recordings gets the voice hint, and a sound link does nothing
// visible and opens no error box.
TEST_F(RecordingPlayerTest, WithoutAPlayerOrARecordingNothingChanges) {
  services.sounds = nullptr;
  auto w = WindowWith({"oxford.ifo"});
  w->Edit1->setText(QStringLiteral("cat"));
  EXPECT_EQ(w->ToolButton1->toolTip(), QStringLiteral("朗读单词"));
  w->ToolButton1->click();
  EXPECT_EQ(speech.calls.back(), "speak 1 'cat'");
  const std::optional<QUrl> link = FirstSoundLink();
  ASSERT_TRUE(link);
  emit w->EmbeddedWB1->anchorClicked(*link);
  EXPECT_FALSE(w->SoundStatus->isVisible());
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(RecordingPlayerTest, AFailureIsToldByTheWindowThatPlayedItAndGoesWithTheNextEntry) {
  // Without the British file, the default accent's recording cannot be found for cat.
  library.resourcesByTitle["oxford"].erase("cat__gb_1.mp3");
  auto w = WindowWith({"oxford.ifo"});
  w->show();
  w->Edit1->setText(QStringLiteral("cat"));
  EXPECT_FALSE(w->SoundStatus->isVisible());
  // The recording is not in the dictionary: the status says so and the voice speaks instead.
  w->ToolButton1->click();
  EXPECT_TRUE(w->SoundStatus->isVisible());
  EXPECT_TRUE(w->SoundStatus->text().contains(QStringLiteral("cat__gb_1.mp3")))
      << w->SoundStatus->text().toStdString();
  EXPECT_EQ(speech.calls.back(), "speak 1 'cat'");
  EXPECT_TRUE(player.played.empty());

  // The player cannot play it (told later, as a real one does): the status, no box.
  w->Edit1->setText(QStringLiteral("go"));
  EXPECT_FALSE(w->SoundStatus->isVisible());
  const std::optional<QUrl> none = FirstSoundLink();
  EXPECT_FALSE(none);
  w->Edit1->setText(QStringLiteral("cat"));
  const std::optional<QUrl> link = FirstSoundLink("cat__us_1.mp3");
  ASSERT_TRUE(link);
  // Each click reaches the player and is followed by a later failure report. All three plays are
  // recorded, the status shows the reported text as given, and no box is opened.
  for (int i = 0; i < 3; ++i) {
    emit w->EmbeddedWB1->anchorClicked(*link);
    player.Failed(QStringLiteral("无法播放录音 “cat__us_1.mp3”：不支持这种录音格式"));
  }
  EXPECT_EQ(player.played.size(), 3u);
  EXPECT_TRUE(w->SoundStatus->isVisible());
  EXPECT_EQ(w->SoundStatus->text(),
            QStringLiteral("无法播放录音 “cat__us_1.mp3”：不支持这种录音格式"));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.errors.empty());
  w->Edit1->setText(QStringLiteral("go"));
  EXPECT_FALSE(w->SoundStatus->isVisible());

  // The selection popup's failures are told in the popup, where the reader is, whether the
  // recording is missing or the player gives up on it later; the next look-up clears it.
  w->ToolButton6->click();
  w->SelectionChanged(QStringLiteral("cat"));
  app::TSelectionPopup* popup = w->Popup();
  ASSERT_NE(popup, nullptr);
  popup->ShowFor(QStringLiteral("cat"), QPoint(10, 10));
  popup->SpeakButton->click();
  EXPECT_TRUE(popup->TextLabel->toolTip().contains(QStringLiteral("cat__gb_1.mp3")))
      << popup->TextLabel->toolTip().toStdString();
  EXPECT_EQ(speech.calls.back(), "speak 1 'cat'");
  // Switching to American makes the popup's recording the us file. That file exists, so the
  // failure here comes from the player afterwards, not from a missing file.
  w->RecordingPlayer().SetAccent(shelf::TAccent::American);
  popup->ShowFor(QStringLiteral("cat"), QPoint(10, 10));
  // Showing the popup again resets the tooltip to the word, clearing the earlier missing-file
  // message.
  EXPECT_EQ(popup->TextLabel->toolTip(), QStringLiteral("cat"));
  popup->SpeakButton->click();
  player.Failed(QStringLiteral("无法播放录音 “cat__us_1.mp3”：不支持这种录音格式"));
  EXPECT_EQ(popup->TextLabel->toolTip(),
            QStringLiteral("无法播放录音 “cat__us_1.mp3”：不支持这种录音格式"));
  EXPECT_FALSE(w->SoundStatus->isVisible());
  // A recording the main window plays reports there again.
  w->Edit1->setText(QStringLiteral("cat"));
  w->ToolButton1->click();
  player.Failed(QStringLiteral("无法播放录音 “cat__us_1.mp3”：不支持这种录音格式"));
  EXPECT_TRUE(w->SoundStatus->isVisible());
  EXPECT_TRUE(dialogs.errors.empty());
}

// Hint needs no window. With no recording it gives the voice's hint; with one it names the
// recording's dictionary, and adds the accent only when the accent is set.
TEST_F(RecordingPlayerTest, TheHintNamesTheDictionaryAndTheAccentWhereKnown) {
  EXPECT_EQ(app::TRecordingPlayer::Hint(std::nullopt), QStringLiteral("朗读单词"));
  shelf::TRecording r{3, QStringLiteral("牛津"), "x.mp3", std::nullopt};
  EXPECT_EQ(app::TRecordingPlayer::Hint(r), QStringLiteral("播放真人发音（牛津）"));
  r.accent = shelf::TAccent::British;
  EXPECT_EQ(app::TRecordingPlayer::Hint(r), QStringLiteral("播放真人发音（牛津，英音）"));
}

}  // namespace
}  // namespace apptest
