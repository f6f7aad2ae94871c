// The wordbook's export with what the user's own dictionaries add: a small MDict dictionary with
// recordings in its .mdd, written by the test, and the files read back as Anki's text import
// reads them.

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "shelf/Shelf.h"
#include "tests/app/AppFixture.h"
#include "tests/support/Delimited.h"
#include "tests/userdict/MdictWriter.h"
#include "ui/Controls.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// A short PCM wave of its own for each tone: what the media folder must hold, byte for byte.
std::string Wave(char tone) {
  // Sixteen 8-bit samples all equal to tone, so each recording has distinct bytes and a media file
  // can be matched to its source by content alone.
  const std::string samples(16, tone);
  // Writes a 32-bit value in little-endian byte order, as RIFF requires.
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  // A 44-byte header: the RIFF size is 36 plus the data size (36 + 16 = 52), a 16-byte fmt chunk,
  // PCM format 1, one channel, 8000 Hz, byte rate 8000 × 1 × 1, block align 1, 8 bits per sample,
  // then the data chunk.
  return "RIFF" + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(8000) + u16(1) + u16(8) + "data" + u32(samples.size()) + samples;
}

// One note as Anki's text import reads it: the file's headers, then fields split at the
// separator, a field in double quotes keeping what it holds with "" for a quote.
struct TAnkiFile {
  std::map<std::string, std::string> headers;
  QStringList columns;
  std::vector<std::map<QString, QString>> notes;  // by column name
};

TAnkiFile ReadAnki(const std::string& bytes) {
  TAnkiFile file;
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1Char('#'))) {
      // The header's name lies between '#' and the first colon, so "#separator:tab" gives the key
      // "separator" and the value "tab".
      const qsizetype colon = line.indexOf(QLatin1Char(':'));
      file.headers[line.mid(1, colon - 1).toStdString()] = line.mid(colon + 1).toStdString();
      continue;
    }
    if (file.columns.isEmpty()) {
      // Columns come from the "columns" header the first time a note line is met, so all headers
      // must come before the notes; without that header there is one empty column name.
      file.columns = QString::fromStdString(file.headers["columns"]).split(QLatin1Char('\t'));
    }
    // Only the first row the parser returns is used, since each line holds one note.
    const QStringList fields = testsupport::ParseDelimited(line, u'\t').value(0);
    // A field count that differs is reported, but the note is still filled from the shorter of the
    // two lists.
    EXPECT_EQ(fields.size(), file.columns.size()) << line.toStdString();
    std::map<QString, QString> note;
    for (qsizetype i = 0; i < fields.size() && i < file.columns.size(); ++i)
      note[file.columns[i]] = fields[i];
    file.notes.push_back(note);
  }
  return file;
}

// Our entry for go carries the Chinese translation that the exported Back field is later checked
// for.
const char* kGoEntry =
    "<div C=\"phon\"><S C=\"lbl\">英</S> <S C=\"ipa\">[g&#601;&#650;]</S></div>"
    "<div C=\"trans\"><S C=\"pos\">v.</S> 去；走</div>";

class ExportTest : public AppTest {
 protected:
  ExportTest() {
    testsupport::WriteFixtureStores(
        {{1, "cat", "<div C=\"trans\">n. 猫</div>"}, {2, "go", kGoEntry}});
    WriteMarker();
    services.settingsFile = Local(dir_.path() / "settings.ini");
    services.userDataFile = Local(dir_.path() / "user.db");
    services.cacheFolder = Local(dir_.path() / "cache");
    // Openings wait while the gate is shut; the shelf's own are done before a test shuts it.
    services.openDictionary = [this](const fs::path& file, const userdict::TOpenOptions& options) {
      if (shut) gate.wait();
      return userdict::Open(file, options);
    };

    using userdict::test::TMdictEntry;
    userdict::test::TMdictLayout layout;
    layout.title = "Mine";
    const std::vector<TMdictEntry> articles = {
        {"go",
         "<link rel=\"stylesheet\" href=\"mine.css\"><style>b{color:red}</style>"
         "<script>alert(1)</script><b onclick=\"x()\">go</b> "
         "<span class=\"uk\">BrE <a href=\"sound://go_uk.wav\"><img "
         "src=\"speaker.png\"></a></span> "
         "<span class=\"us\">NAmE <a href=\"sound://go_us.wav\">&#9834;</a></span> "
         "to move &amp; travel, past <a href=\"entry://went\">went</a>"},
        {"zebra",
         "<div style=\"x\">zebra-article</div><a href=\"sound://zebra.wav\" "
         "onmouseover=\"y()\">&#9654;</a><img src=\"z.png\" onerror=\"z()\">"}};
    userdict::test::WriteFile(dir_.path() / "dicts" / "mine.mdx",
                              userdict::test::WriteMdict(layout, articles));
    layout.mdd = true;
    // The same layout with mdd set writes the resource file; its keys are the three sound links'
    // file names with a leading backslash, each holding a different tone.
    userdict::test::WriteFile(dir_.path() / "dicts" / "mine.mdd",
                              userdict::test::WriteMdict(layout, {{"\\go_uk.wav", Wave('b')},
                                                                  {"\\go_us.wav", Wave('a')},
                                                                  {"\\zebra.wav", Wave('z')}}));
  }

  static QString Local(const fs::path& p) { return QString::fromStdString(p.string()); }

  // A window with the dictionary open and two words starred: one of ours, one only the user's
  // dictionary knows.
  std::unique_ptr<Tflexora> WindowWithStars() {
    auto w = std::make_unique<Tflexora>(services);
    w->show();
    w->Shelf().AddFiles({Local(dir_.path() / "dicts" / "mine.mdx")});
    // Polls up to 2000 × 10 ms, about 20 s, for the shelf to finish opening the dictionary.
    for (int i = 0; i < 2000 && w->Shelf().Busy(); ++i) QTest::qWait(10);
    QApplication::processEvents();
    EXPECT_EQ(w->Shelf().Items().at(0).state, shelf::TState::Open)
        << w->Shelf().Items().at(0).problem.toStdString();
    // Typing the word looks it up and ToolButton5 stars it; zebra has no entry in our stores, so
    // only the user's dictionary can supply its card.
    for (const char* word : {"go", "zebra"}) {
      w->Edit1->setText(QString::fromUtf8(word));
      EXPECT_EQ(LookupState.CurrentWord, word);
      w->ToolButton5->click();
      EXPECT_TRUE(w->Memory().Saved(QString::fromUtf8(word))) << word;
    }
    w->Label6Click();
    return w;
  }
  std::string Export(app::TWordbookForm& book, const char* name) {
    const fs::path file = dir_.path() / "out" / name;
    fs::create_directories(file.parent_path());
    // Replaces the file dialog, so the export goes to the given path without user input.
    book.AskExportFile = [file] { return Local(file); };
    book.ExportAs();
    // Reading the dictionaries goes on off the interface thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !book.Exporting(); }, 30000));
    return ReadFile(file);
  }
  // The recordings go into a collection.media folder beside the exported file.
  fs::path Media() const { return dir_.path() / "out" / "collection.media"; }

  std::promise<void> opener;
  // A shared future lets openings on any thread wait on the one promise; opener may be fulfilled
  // only once.
  std::shared_future<void> gate = opener.get_future().share();
  // Atomic because the opener reads it off the interface thread.
  std::atomic<bool> shut{false};
};

TEST_F(ExportTest, AnkiCardsCarryTheRecordingAndACleanArticleAndTheChoicesAreKept) {
  auto w = WindowWithStars();
  // The accent is set in the settings file before exporting, so go's card must take go_us.wav
  // (tone 'a') rather than the British recording.
  QSettings(services.settingsFile, QSettings::IniFormat).setValue("Recordings/Accent", "American");
  app::TWordbookForm& book = *w->Wordbook();
  EXPECT_FALSE(book.SoundBox->isChecked());
  EXPECT_FALSE(book.ArticleBox->isChecked());
  // Keys reach the button as before; the boxes come after it.
  EXPECT_EQ(book.AddFormButton->nextInFocusChain(), book.ExportButton);
  EXPECT_EQ(book.ExportButton->nextInFocusChain(), book.SoundBox);
  book.SoundBox->setChecked(true);
  book.ArticleBox->setChecked(true);

  const TAnkiFile anki = ReadAnki(Export(book, "cards.txt"));
  EXPECT_EQ(anki.headers.at("separator"), "tab");
  EXPECT_EQ(anki.headers.at("html"), "true");
  EXPECT_EQ(anki.headers.at("tags column"), "3");
  EXPECT_EQ(anki.columns, (QStringList{"Front", "Back", "Tags", "Sound", "Article"}));
  ASSERT_EQ(anki.notes.size(), 2u);
  std::map<QString, std::map<QString, QString>> byWord;
  // The headword is the part of Front before the first <br>, and notes are keyed by it.
  for (const auto& note : anki.notes) byWord[note.at("Front").section("<br>", 0, 0)] = note;
  ASSERT_EQ(byWord.count("go"), 1u);
  ASSERT_EQ(byWord.count("zebra"), 1u);
  EXPECT_TRUE(byWord["go"]["Back"].contains(QStringLiteral("去；走")));

  const std::map<QString, char> tones = {{"go", 'a'}, {"zebra", 'z'}};  // go: the American one
  // The Sound field must be exactly [sound:name], with a bare file name containing no slash,
  // backslash or bracket.
  const QRegularExpression sound(QStringLiteral("^\\[sound:([^\\]/\\\\]+)\\]$"));
  for (const auto& [word, tone] : tones) {
    const auto m = sound.match(byWord[word]["Sound"]);
    ASSERT_TRUE(m.hasMatch()) << byWord[word]["Sound"].toStdString();
    // The media file the field names must hold the same bytes that were stored in the .mdd for
    // that word.
    EXPECT_EQ(ReadFile(Media() / m.captured(1).toStdString()), Wave(tone)) << word.toStdString();
    const QString article = byWord[word]["Article"];
    // None of these may survive in the article, case-insensitively: tags that load or run things,
    // links and inline styles.
    for (const char* banned : {"<script", "<style", "<link", "<img", "href", "onclick", "onerror",
                               "onmouseover", "style=", "alert"})
      EXPECT_FALSE(article.contains(QLatin1String(banned), Qt::CaseInsensitive))
          << banned << " in " << article.toStdString();
  }
  // Only the plain bold survives; the speaker image inside the BrE link is gone, while the link
  // texts (♪ and "went") and the entity stay.
  EXPECT_TRUE(
      byWord["go"]["Article"].startsWith(QStringLiteral("<b>go</b> BrE NAmE &#9834; to "
                                                        "move &amp; travel, past went")))
      << byWord["go"]["Article"].toStdString();
  EXPECT_TRUE(byWord["zebra"]["Article"].contains(QStringLiteral("<div>zebra-article</div>")));
  // Exactly two files, one per card; go's British recording is not copied.
  EXPECT_EQ(std::distance(fs::directory_iterator(Media()), fs::directory_iterator()), 2);
  ASSERT_FALSE(dialogs.shown.empty());
  // The closing message reports how many recording files were written.
  EXPECT_NE(dialogs.shown.back().text.find(ui::ToGbk(QStringLiteral("2 个发音文件"))),
            std::string::npos);

  // The CSV keeps its columns and names the recording's file after them.
  const std::string csv = Export(book, "cards.csv");
  // The CSV rows are split at CRLF; the first row holds the column names.
  const QStringList rows = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral("加入日期,发音文件,词典释义")))
      << rows[0].toStdString();
  for (const QString& row : rows.mid(1, 2)) {
    const QString word = row.section(QLatin1Char(','), 0, 0);
    // The eighth field (index 7) names the recording file; splitting on commas assumes no earlier
    // field holds one.
    const QString file = row.section(QLatin1Char(','), 7, 7);
    EXPECT_EQ(ReadFile(Media() / file.toStdString()), Wave(tones.at(word))) << row.toStdString();
  }

  // Remembered for the next window.
  app::TWordbookForm again(w->WordbookLinks());
  EXPECT_TRUE(again.SoundBox->isChecked());
  EXPECT_TRUE(again.ArticleBox->isChecked());
  // Unchecking one box is saved on its own, leaving the other box as it was.
  again.SoundBox->setChecked(false);
  app::TWordbookForm third(w->WordbookLinks());
  EXPECT_FALSE(third.SoundBox->isChecked());
  EXPECT_TRUE(third.ArticleBox->isChecked());
}

TEST_F(ExportTest, WithTheChoicesOffTheExportIsAsItWas) {
  auto w = WindowWithStars();
  app::TWordbookForm& book = *w->Wordbook();
  // The expected texts are built from the saved words with the same entry functions, so the export
  // with both boxes off must match them byte for byte.
  std::vector<entry::TCard> cards;
  QStringList added;
  for (const store::TSavedWord& saved : w->Memory().Words()) {
    cards.push_back(app::CardOf(saved));
    added << QDateTime::fromMSecsSinceEpoch(saved.added).toString("yyyy-MM-dd");
  }
  EXPECT_EQ(Export(book, "plain.txt"), entry::AnkiText(cards).toStdString());
  EXPECT_EQ(Export(book, "plain.csv"), entry::CsvText(cards, added).toStdString());
  // With the choices off, the columns header lists only the three plain columns.
  EXPECT_NE(Export(book, "plain.txt").find("#columns:Front\tBack\tTags\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(Media()));
}

TEST_F(ExportTest, StoppingWhileTheDictionariesAreReadWritesNothing) {
  auto w = WindowWithStars();
  app::TWordbookForm& book = *w->Wordbook();
  book.SoundBox->setChecked(true);
  // Counted now, so the test can check that stopping adds no message.
  const std::size_t messages = dialogs.shown.size();
  shut = true;
  // The user stops the export while the dictionary is being read; only then may it go on.
  QTimer::singleShot(0, &book, [&] {
    auto* progress = book.findChild<QProgressDialog*>();
    EXPECT_NE(progress, nullptr);
    if (progress != nullptr) progress->cancel();
    opener.set_value();
  });
  EXPECT_EQ(Export(book, "stopped.txt"), "");
  EXPECT_FALSE(fs::exists(dir_.path() / "out" / "stopped.txt"));
  EXPECT_EQ(dialogs.shown.size(), messages);
  // The progress dialog is destroyed once the export stops.
  EXPECT_EQ(book.findChild<QProgressDialog*>(), nullptr);
}

TEST_F(ExportTest, WhileTheDictionariesAreReadTheExportWaitsAndItsFailureReachesTheErrorBox) {
  auto w = WindowWithStars();
  app::TWordbookForm& book = *w->Wordbook();
  book.SoundBox->setChecked(true);
  // A file stands where the recordings' folder must go.
  fs::create_directories(Media().parent_path());
  // A regular file at the media path makes creating the recordings' folder fail.
  std::ofstream(Media()) << "in the way";
  const std::size_t messages = dialogs.shown.size();
  shut = true;
  bool waiting = false;
  QTimer::singleShot(0, &book, [&] {
    // While the worker is held at the gate, the form must report that it is exporting and keep the
    // button and sound box disabled.
    waiting = book.Exporting() && !book.ExportButton->isEnabled() && !book.SoundBox->isEnabled();
    // The main window looks words up meanwhile.
    w->Edit1->setText(QStringLiteral("cat"));
    opener.set_value();
  });
  EXPECT_EQ(Export(book, "failed.txt"), "");
  EXPECT_TRUE(waiting);
  EXPECT_EQ(LookupState.CurrentWord, "cat");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  const QString text = ui::FromGbk(dialogs.errors[0].second);
  EXPECT_TRUE(text.startsWith(QStringLiteral("无法导出到 \""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("failed.txt"))) << text.toStdString();
  // The failure goes only to the error box; no other message is shown.
  EXPECT_EQ(dialogs.shown.size(), messages);
  // Both controls are enabled again after the failed export.
  EXPECT_TRUE(book.ExportButton->isEnabled());
  EXPECT_TRUE(book.SoundBox->isEnabled());
  EXPECT_FALSE(fs::exists(dir_.path() / "out" / "failed.txt"));
}

}  // namespace
}  // namespace apptest
