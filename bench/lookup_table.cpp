// One table of what a user waits for, on one dictionary folder: each look-up timed from the
// change of a text (or a click) through the real window handlers until the window has painted
// the new list and entry page (offscreen platform); a selection until the selection popup has
// painted its entry; the program itself from its start (start-up), and a second start with a
// word until the running one has written that word's page (handed-in, on a private session bus
// of dbus-daemon; --no-start-up leaves both out). Run by scripts/run-benchmarks.sh.
//
// lookup_table --dict=FOLDER [--rounds=N] [--cpu] [--detail] [--no-baseline] [--no-start-up]
//              [--no-history]                    no user database: no history, no wordbook cases
//              [--only=CASE]                     one case alone, for a profiler
//              [--whole-lists]                   every list read whole at once, as before the
//                                                list took long ones in parts: runs with and
//                                                without it, in turn, compare the two
// lookup_table --make-synthetic=COUNT FOLDER     writes a synthetic dictionary folder
// lookup_table --rewrite-index FROM TO           FROM's dictionary with its word index written
//                                                anew by this build's writer
// lookup_table --make-user-dicts FOLDER          writes ten StarDict dictionaries of 200,000
//                                                headwords each, for --user-dicts
// lookup_table --dict=FOLDER --user-dicts=FOLDER the table's userdict-lookup and
//                                                userdict-typing lines and the peak memory with
//                                                those ten dictionaries enabled

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/SelectionFilter.h"
#include "app/SelectionPopup.h"
#include "app/SuggestionList.h"
#include "app/UserMemory.h"
#include "app/Wordbook.h"
#include "bench/Session.h"
#include "lookup/Lookup.h"
#include "search/IndexedQuery.h"
#include "search/Query.h"
#include "shelf/Shelf.h"
#include "store/Connection.h"
#include "store/StoreTable.h"
#include "store/StoreWriter.h"
#include "store/gob.h"
#include "tests/userdict/StarDictWriter.h"
#include "ui/Controls.h"
#include "ui/DataGrid.h"
#include "ui/EmbeddedWB.h"
#include "ui/Gbk.h"

namespace {

namespace fs = std::filesystem;
using bench::Session;

// --cpu times the process's CPU time instead of the wall clock: on a machine that other work
// keeps busy, the wall clock mostly measures the waiting.
bool cpuClock = false;

struct Clock {
  using time_point = double;
  static double now() {
    timespec ts{};
    ::clock_gettime(cpuClock ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
};

double MsSince(double start) { return Clock::now() - start; }

// Start-up is another process's time: always the wall clock.
double WallMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

struct Line {
  std::string name;
  std::vector<double> ms;
  std::string what;
};

void Print(const Line& l) {
  std::printf("%-21s %7.2f %7.2f %5zu   %s\n", l.name.c_str(), Percentile(l.ms, 0.5),
              Percentile(l.ms, 0.95), l.ms.size(), l.what.c_str());
}

// The keystroke sequences of the table: each text typed one character at a time.
const std::vector<std::vector<const char*>> kEnglish = {{"a", "ap", "app", "appl", "apple"},
                                                        {"b", "ba", "ban", "bank"},
                                                        {"q", "qu", "qui", "quic", "quick"},
                                                        {"t", "th", "the"},
                                                        {"w", "we", "wen", "went"}};
const std::vector<std::vector<const char*>> kChinese = {
    {"中", "中国", "中国人"}, {"银", "银行"}, {"学", "学生"}};

void Check(Session& s, const std::string& what) {
  const std::string report = s.TakeReport();
  if (!report.empty()) throw std::runtime_error(what + ": the window reported: " + report);
}

// --detail prints the median of every text typed, to standard error.
bool detail = false;

// --only=CASE runs that case of the table alone.
std::string only;
bool Wanted(const char* name) { return only.empty() || only == name; }

// --whole-lists: the window's look-up reads every list whole.
bool wholeLists = false;

// Types each sequence into the search box, timing every change until painted.
std::vector<double> Type(Session& s, const std::vector<std::vector<const char*>>& sequences,
                         int rounds) {
  std::vector<double> ms;
  struct TextTimes {
    const char* text;
    std::vector<double> ms;
    int rows;
  };
  std::vector<TextTimes> byText;
  Tflexora& w = s.Window();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& sequence : sequences) {
      w.Edit1->setText(QString());
      Session::Flush();
      for (const char* text : sequence) {
        const QString q = QString::fromUtf8(text);
        const auto start = Clock::now();
        w.Edit1->setText(q);
        Session::Flush();
        ms.push_back(MsSince(start));
        auto it = std::find_if(byText.begin(), byText.end(),
                               [&](const TextTimes& t) { return t.text == text; });
        if (it == byText.end()) it = byText.insert(byText.end(), {text, {}, 0});
        it->ms.push_back(ms.back());
        it->rows = w.ClientDataSet1->RecordCount();
      }
    }
  }
  if (detail) {
    for (const auto& t : byText) {
      std::fprintf(stderr, "  %-10s %7.2f ms  %5d rows\n", t.text, Percentile(t.ms, 0.5), t.rows);
    }
  }
  Check(s, "typing");
  return ms;
}

// The look-up alone, no window: each text typed, from the text to the value a window would
// draw (rows, entry, page bytes); what the keystroke costs beyond it is the drawing.
std::vector<double> LookUpAlone(const std::vector<std::vector<const char*>>& sequences,
                                int rounds) {
  lookup::TLookup look;
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const auto& sequence : sequences) {
      for (const char* text : sequence) {
        const auto start = Clock::now();
        const lookup::TLookedUp result = look.Typed(QString::fromUtf8(text));
        ms.push_back(MsSince(start));
        if (result.failure) std::rethrow_exception(result.failure);
      }
    }
  }
  return ms;
}

// A quick search in the mode of button, for each text in turn.
std::vector<double> Quick(Session& s, QRadioButton* button, const std::vector<const char*>& texts,
                          int rounds) {
  std::vector<double> ms;
  Tflexora& w = s.Window();
  button->setChecked(true);
  for (int r = 0; r < rounds; ++r) {
    for (const char* text : texts) {
      w.eso->setText(QString::fromUtf8(text));
      const auto start = Clock::now();
      w.Button1->click();
      Session::Flush();
      ms.push_back(MsSince(start));
    }
  }
  w.r1->setChecked(true);
  Check(s, "quick search");
  return ms;
}

std::vector<double> ClickRows(Session& s, int clicks) {
  Tflexora& w = s.Window();
  w.Edit1->setText(QStringLiteral("ap"));
  Session::Flush();
  if (w.ClientDataSet1->RecordCount() < 3) throw std::runtime_error("too few rows for clicks");
  std::vector<double> ms;
  for (int i = 0; i < clicks; ++i) {
    w.ClientDataSet1->MoveTo(1 + i % 2);
    const auto start = Clock::now();
    w.DBGridEh1CellClick();
    Session::Flush();
    ms.push_back(MsSince(start));
  }
  Check(s, "row click");
  return ms;
}

// The last keystroke of a misspelling, which finds no row, until the list of suggestions
// under the box is painted.
std::vector<double> Suggest(Session& s, const std::vector<const char*>& texts, int rounds) {
  std::vector<double> ms;
  Tflexora& w = s.Window();
  for (int r = 0; r < rounds; ++r) {
    for (const char* text : texts) {
      const QString whole = QString::fromUtf8(text);
      w.Edit1->setText(whole.chopped(1));
      Session::Flush();
      const auto start = Clock::now();
      w.Edit1->setText(whole);
      Session::Flush();
      ms.push_back(MsSince(start));
      if (w.SuggestionList1 == nullptr || w.SuggestionList1->Words().isEmpty()) {
        throw std::runtime_error(std::string("no suggestions for ") + text);
      }
    }
  }
  Check(s, "suggestions");
  return ms;
}

// The star button on an entry not yet saved, until the word is committed and the star painted;
// each word taken out again untimed.
std::vector<double> AddWords(Session& s, int rounds) {
  Tflexora& w = s.Window();
  w.r4->setChecked(true);
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const char* word : {"apple", "bank", "went", "中国"}) {
      w.eso->setText(QString::fromUtf8(word));
      w.Button1->click();
      Session::Flush();
      const auto start = Clock::now();
      w.ToolButton5->click();
      Session::Flush();
      ms.push_back(MsSince(start));
      if (w.ToolButton5->toolTip() != QStringLiteral("移出生词本")) {
        throw std::runtime_error("the star did not turn on for " + std::string(word));
      }
      w.ToolButton5->click();
      Session::Flush();
    }
  }
  w.r1->setChecked(true);
  Check(s, "wordbook-add");
  return ms;
}

// A wordbook of count words, each with a card of the size a common word has.
void FillWordbook(Tflexora& w, int count) {
  std::vector<store::TSavedWord> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    words.push_back({"word" + std::to_string(i), "英 [wɜːd] 美 [wɝd]",
                     "n. 单词, 字, 话语, 消息\nvt. 用词语表达", "a unit of language",
                     "he didn't say a word", "中考 高考 四级", 1700000000000 + i});
  }
  w.Memory().Restore(words);
}

// The wordbook window opened on count words, until it has painted its list; closed untimed.
std::vector<double> OpenWordbook(Session& s, int rounds) {
  Tflexora& w = s.Window();
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    w.Label6Click();
    Session::Flush();
    ms.push_back(MsSince(start));
    w.Wordbook()->close();
    Session::Flush();
  }
  Check(s, "wordbook-open");
  return ms;
}

// Both exports of the whole wordbook, in turn, each until the file is renamed into place.
std::vector<double> ExportWordbook(Session& s, int rounds) {
  Tflexora& w = s.Window();
  w.Label6Click();
  Session::Flush();
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    const bool csv = r % 2 == 1;
    const QString file =
        QString::fromStdString((s.Folder() / (csv ? "words.csv" : "words.txt")).string());
    const auto start = Clock::now();
    w.Wordbook()->Export(
        csv ? app::TWordbookForm::TExportKind::Csv : app::TWordbookForm::TExportKind::Anki, file);
    ms.push_back(MsSince(start));
    if (detail) std::fprintf(stderr, "  export %-4s %8.2f ms\n", csv ? "csv" : "anki", ms.back());
  }
  w.Wordbook()->close();
  Session::Flush();
  Check(s, "export");
  return ms;
}

// A temporary program folder over dict's stores, past its first run.
fs::path ProgramFolder(const fs::path& dict, const char* name) {
  std::string pattern = (fs::temp_directory_path() / name).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  const fs::path folder = pattern;
  fs::create_directory(folder / "html");
  fs::create_symlink(fs::absolute(dict) / IndexStoreName, folder / IndexStoreName);
  fs::create_symlink(fs::absolute(dict) / EntryStoreName, folder / EntryStoreName);
  fs::copy_file(dict / "html" / "encd.css", folder / "html" / "encd.css");
  std::ofstream(folder / "ado.dll") << "ok";
  return folder;
}

// The program itself, from its start until it has written its first entry page.
std::vector<double> StartUp(const fs::path& program, const fs::path& dict, int runs) {
  const fs::path folder = ProgramFolder(dict, "qinghe-start-XXXXXX");
  const fs::path page = folder / "html" / "1.html";
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    fs::remove(page);
    const double start = WallMs();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) ::dup2(devnull, 2);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool written = false;
    while (WallMs() - start < 10000) {
      struct stat st {};
      if (::stat(page.c_str(), &st) == 0 && st.st_size > 0) {
        written = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double t = WallMs() - start;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!written) throw std::runtime_error("the program wrote no entry page");
    ms.push_back(t);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return ms;
}

// Selections of distinct headwords spread over the whole index (English, then Chinese), each
// timed from the selection-change handler until the popup has painted its entry.
std::vector<double> Popup(Session& s, int count) {
  Tflexora& w = s.Window();
  std::vector<QString> texts;
  {
    TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
    const int rows = index.GetTable("SELECT max(id) FROM enci")->FieldAsInteger(0);
    const int step = std::max(1, rows / (3 * count));
    const auto table = index.GetTable("SELECT title FROM enci WHERE id % " + std::to_string(step) +
                                      " = 0 ORDER BY id");
    for (; !table->Eof() && static_cast<int>(texts.size()) < 3 * count; table->Next()) {
      if (auto text = app::SelectionTextToLookUp(ui::FromGbk(table->FieldAsString(0)))) {
        texts.push_back(*text);
      }
    }
  }
  if (texts.size() < 2) throw std::runtime_error("too few headwords for the popup");
  if (!w.ToolButton6->isChecked()) w.ToolButton6->click();
  w.SelectionChanged(QStringLiteral("warm up"));  // the popup is made once, at first use
  Session::Flush();
  if (w.Popup() == nullptr) throw std::runtime_error("no popup");
  bench::PaintCounter paints;
  w.Popup()->View->viewport()->installEventFilter(&paints);
  std::vector<double> ms;
  const std::size_t stride =
      std::max<std::size_t>(1, texts.size() / static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < texts.size() && static_cast<int>(ms.size()) < count; i += stride) {
    const auto start = Clock::now();
    w.SelectionChanged(texts[i]);
    Session::Flush();
    ms.push_back(MsSince(start));
    if (w.Popup() == nullptr || !w.Popup()->isVisible()) {
      throw std::runtime_error("no popup for " + texts[i].toStdString());
    }
  }
  w.Popup()->View->viewport()->removeEventFilter(&paints);
  w.ToolButton6->click();
  // Each figure must include the drawing of the popup's page.
  if (paints.paints < static_cast<int>(ms.size())) {
    throw std::runtime_error("the popup painted " + std::to_string(paints.paints) + " times for " +
                             std::to_string(ms.size()) + " selections");
  }
  Check(s, "popup");
  return ms;
}

// A process started as the program (argv[0] = program), in folder, with extra environment;
// standard error and output go to /dev/null.
pid_t Spawn(const fs::path& program, const fs::path& folder, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// The folder holds an entry page of word, written to its end, newer than since (ns).
bool PageWritten(const fs::path& folder, const std::string& word, std::int64_t since) {
  for (int n = 1; n <= 10; ++n) {
    const fs::path page = folder / "html" / (std::to_string(n) + ".html");
    struct stat st {};
    if (::stat(page.c_str(), &st) != 0) continue;
    if (st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec < since) continue;
    std::ifstream in(page, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.find("<p class=\"word\">" + word + "</p>") != std::string::npos &&
        bytes.find("</html>") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// A second start with a word, from its fork until the running window (the program itself,
// offscreen, on a private session bus) has written that word's entry page.
std::vector<double> HandedIn(const fs::path& program, const fs::path& dict, int runs) {
  const fs::path folder = ProgramFolder(dict, "qinghe-handed-XXXXXX");

  // A private session bus: its address is the first line it prints.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t bus = ::fork();
  if (bus == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 2);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string address;
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') address += c;
  ::close(pipeFds[0]);
  std::vector<pid_t> started{bus};
  const auto stopAll = [&] {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      ::kill(*it, SIGKILL);
      ::waitpid(*it, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
  };
  std::vector<double> ms;
  try {
    if (address.empty()) throw std::runtime_error("dbus-daemon gave no address");
    const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + address};
    started.push_back(Spawn(program, folder, {}, env));
    const double up = WallMs();
    while (!fs::exists(folder / "html" / "1.html")) {
      if (WallMs() - up > 20000) throw std::runtime_error("the running window wrote no page");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const char* words[] = {"apple", "bank",  "went",  "study", "中国",  "学生",      "children",
                           "water", "music", "house", "银行",  "quick", "government"};
    for (int i = 0; i < runs; ++i) {
      const std::string word = words[static_cast<std::size_t>(i) % std::size(words)];
      const std::int64_t since = NowNs();
      const double start = WallMs();
      const pid_t second = Spawn(program, folder, {word}, env);
      bool written = false;
      while (WallMs() - start < 10000) {
        if (PageWritten(folder, ui::Gbk(word), since)) {
          written = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      const double t = WallMs() - start;
      int status = 0;
      ::waitpid(second, &status, 0);
      if (!written) throw std::runtime_error("the running window wrote no page for " + word);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the second start did not end with status 0");
      }
      ms.push_back(t);
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
  return ms;
}

// SQLCipher's default form (key derivation 64,000 rounds, 1 KiB pages, HMAC on), which a
// straightforward build would write and read.
constexpr const char* kDefaultForm =
    "PRAGMA kdf_iter = 64000; PRAGMA cipher_page_size = 1024; PRAGMA cipher_use_hmac = ON;";

// The word index copied into the default form.
void WriteDefaultFormCopy(const std::string& from, const std::string& to) {
  fs::remove(to);
  sqlite3* db = nullptr;
  std::string sql = std::string(kDefaultForm) + "ATTACH DATABASE '" + fs::absolute(from).string() +
                    "' AS src KEY 'rumk';"
                    "CREATE TABLE enci(id INTEGER PRIMARY KEY, title TEXT);"
                    "INSERT INTO enci SELECT id, title FROM src.enci;"
                    "CREATE INDEX enci_title ON enci(title);";
  char* error = nullptr;
  if (sqlite3_open_v2(to.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
          SQLITE_OK ||
      sqlite3_key(db, "rumk", 4) != SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("default-form copy: " + message);
  }
  sqlite3_close(db);
}

// The store part of one straightforward keystroke: open the default-form copy, run the
// written statement, read every row.
void StraightforwardLookup(const std::string& path, const std::string& statement) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_key(db, "rumk", 4);
  sqlite3_exec(db, kDefaultForm, nullptr, nullptr, nullptr);
  store::RegisterGbkLike(db);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, statement.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("baseline: " + message);
  }
  std::vector<std::pair<std::string, std::string>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

std::vector<double> Baseline(const std::string& copy, int rounds) {
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const auto& sequence : kEnglish) {
      for (const char* text : sequence) {
        const auto start = Clock::now();
        StraightforwardLookup(copy, search::IncrementalStatement(text));
        ms.push_back(MsSince(start));
      }
    }
  }
  return ms;
}

// A copy of the dictionary in from whose word index this build's writer writes anew (with
// every index it writes), for a dictionary written before those indexes existed.
void RewriteIndex(const fs::path& from, const fs::path& to) {
  std::vector<IndexRow> rows;
  {
    TSQLiteDatabase index((from / IndexStoreName).string(), IndexStoreKey);
    const auto table = index.GetTable("SELECT id, title FROM enci ORDER BY id");
    rows.reserve(static_cast<std::size_t>(table->Count()));
    for (; !table->Eof(); table->Next())
      rows.push_back({table->FieldAsInteger(0), table->FieldAsString(1)});
  }
  fs::create_directories(to / "html");
  WriteIndexStore((to / IndexStoreName).string(), rows);
  fs::remove(to / EntryStoreName);
  fs::create_symlink(fs::absolute(from) / EntryStoreName, to / EntryStoreName);
  fs::copy_file(from / "html" / "encd.css", to / "html" / "encd.css",
                fs::copy_options::overwrite_existing);
}

// The words looked up in the user's dictionaries: each is in all ten of them and in ours.
const std::vector<const char*> kUserWords = {"apple", "bank", "go", "the", "went"};
constexpr int kUserDicts = 10;
constexpr int kUserHeadwords = 200000;
// Headwords all ten share and ours lacks, offered while their start is typed: zqx9v0 ..
// zqx9v49. The digit keeps them out of every dictionary of ours, generated ones too.
const char* const kTypedStart = "zqx9v";
constexpr int kTypedWords = 50;

void WriteUserDicts(const fs::path& folder) {
  for (int d = 0; d < kUserDicts; ++d) {
    std::vector<userdict::test::TStarDictEntry> entries;
    entries.reserve(kUserHeadwords);
    for (int i = 0; entries.size() + kUserWords.size() + kTypedWords < kUserHeadwords; ++i) {
      const std::string word = "w" + std::to_string(d) + "x" + std::to_string(i);
      entries.push_back({word, {{'h', "<b>" + word + "</b> 释义 " + std::to_string(i)}}, {}});
    }
    for (const char* word : kUserWords) {
      entries.push_back({word,
                         {{'h', std::string("<b>") + word + "</b> 用户词典 " + std::to_string(d) +
                                    " <i>example</i> <a href=\"entry://go\">go</a>"}},
                         {}});
    }
    for (int k = 0; k < kTypedWords; ++k) {
      const std::string word = kTypedStart + std::to_string(k);
      entries.push_back({word, {{'h', "<b>" + word + "</b> 用户词典 " + std::to_string(d)}}, {}});
    }
    userdict::test::TStarDictOptions options;
    options.bookname = "用户词典 " + std::to_string(d);
    options.sametypesequence = "h";
    options.dictDz = true;
    options.chunkLength = 58315;  // dictzip's own
    userdict::test::WriteStarDict(folder / ("d" + std::to_string(d)), "d" + std::to_string(d),
                                  std::move(entries), options);
  }
}

// The ten dictionaries of folder added to the shelf and opened.
void AddUserDicts(Session& s, const fs::path& folder) {
  Tflexora& w = s.Window();
  QStringList files;
  for (int d = 0; d < kUserDicts; ++d) {
    files << QString::fromStdString(
        (folder / ("d" + std::to_string(d)) / ("d" + std::to_string(d) + ".ifo")).string());
  }
  w.Shelf().AddFiles(files);
  s.AwaitShelf();
}

// A quick search for each word, until the entry and the ten dictionaries' articles are
// painted.
std::vector<double> UserLookups(Session& s, int rounds) {
  Tflexora& w = s.Window();
  w.r4->setChecked(true);
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    for (const char* word : kUserWords) {
      w.eso->setText(QString::fromUtf8(word));
      const auto start = Clock::now();
      w.Button1->click();
      Session::Flush();
      ms.push_back(MsSince(start));
      // The articles lie below the first screen, which is all a key lays out: the check,
      // untimed, takes the whole page in.
      w.EmbeddedWB1->CompletePage();
      if (w.EmbeddedWB1->toPlainText().count(QStringLiteral("用户词典")) < kUserDicts)
        throw std::runtime_error(std::string("the articles of ") + word + " are not all shown");
    }
  }
  w.r1->setChecked(true);
  Check(s, "user dictionaries");
  return ms;
}

// Typing a start that only the user's dictionaries have (zqx9, zqx9v), each keystroke until
// the list of their headwords is painted, with the ten enabled (AddUserDicts).
std::vector<double> UserTyping(Session& s, int rounds) {
  Tflexora& w = s.Window();
  const std::string start = kTypedStart;
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    w.Edit1->setText(QStringLiteral("zqx"));
    Session::Flush();
    for (std::size_t n = 4; n <= start.size(); ++n) {
      const auto begin = Clock::now();
      w.Edit1->setText(QString::fromStdString(start.substr(0, n)));
      Session::Flush();
      ms.push_back(MsSince(begin));
      if (w.ClientDataSet1->RecordCount() < kTypedWords || w.ClientDataSet1->Mark(0).isEmpty()) {
        throw std::runtime_error("typing " + start.substr(0, n) +
                                 " did not list the user's headwords (dictionaries written "
                                 "before they had them? write them again: --make-user-dicts)");
      }
    }
  }
  Check(s, "user dictionaries' headwords while typing");
  return ms;
}

double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::string Yes(bool b) { return b ? "yes" : "no"; }

int Run(const fs::path& dict, int rounds, bool baseline, bool startUp, bool remember,
        const fs::path& userDicts) {
  const fs::path style = dict / "html" / "encd.css";
  Session s(dict.string(), style, remember);
  if (wholeLists) s.Window().Look().ListInParts(false);
  const std::string sample = fs::exists(dict / ".sample-dictionary")
                                 ? " (the small sample dictionary, not the full one)"
                                 : "";
  std::string headwords;
  search::TIndexForm form;
  bool suggestions = false;  // a generated dictionary has none
  {
    TSQLiteDatabase index(IndexStoreName, IndexStoreKey);
    headwords = index.GetTable("SELECT count(*) FROM enci")->FieldAsString(0);
    form = search::ReadIndexForm(index);
    suggestions =
        index.GetTable("SELECT 1 FROM sqlite_master WHERE name = 'enci_suggest'")->Count() > 0;
  }
  std::printf("# dictionary: %s%s\n", s.Source().c_str(), sample.c_str());
  std::printf("# clock: %s\n", cpuClock ? "process CPU time (--cpu)" : "wall clock");
  std::printf("# user database: %s\n", remember ? "yes (history recorded)" : "none (--no-history)");
  std::printf("# long lists: %s\n", wholeLists ? "read whole (--whole-lists)" : "first rows first");
  std::printf(
      "# word index: title index %s, first-character index %s, reversed titles %s%s, "
      "trigrams %s, start spans %s, kept starts %s, kept ends %s, pairs' rows %s\n",
      Yes(form.titleIndex).c_str(), Yes(form.firstCharIndex).c_str(),
      Yes(form.reversedTitles).c_str(), form.reversedWithTitles ? " (with titles)" : "",
      Yes(form.trigrams).c_str(), Yes(form.prefixSpans).c_str(), Yes(form.starts).c_str(),
      Yes(form.ends).c_str(), Yes(form.pairs).c_str());
  std::fflush(stdout);

  Tflexora& w = s.Window();
  std::vector<Line> lines;
  if (Wanted("keystroke-en")) {
    lines.push_back({"keystroke-en", Type(s, kEnglish, rounds),
                     "typed letter by letter: a ap app appl apple, b ba ban bank, q qu qui quic "
                     "quick, t th the, w we wen went"});
  }
  if (Wanted("lookup-en")) {
    lines.push_back({"lookup-en", LookUpAlone(kEnglish, rounds),
                     "keystroke-en's texts through the look-up alone (no window): rows, entry, "
                     "page bytes"});
  }
  if (Wanted("keystroke-zh")) {
    lines.push_back(
        {"keystroke-zh", Type(s, kChinese, rounds), "中 中国 中国人, 银 银行, 学 学生"});
  }
  if (Wanted("word-end")) {
    lines.push_back(
        {"word-end", Quick(s, w.r2, {"tion", "国"}, rounds), "quick search by word end: tion, 国"});
  }
  if (Wanted("fuzzy")) {
    lines.push_back(
        {"fuzzy", Quick(s, w.r3, {"ppl", "er"}, rounds), "quick search, fuzzy: ppl, er"});
  }
  if (Wanted("exact")) {
    lines.push_back(
        {"exact", Quick(s, w.r4, {"apple", "中国"}, rounds), "quick search, exact: apple, 中国"});
  }
  if (Wanted("row-click")) {
    lines.push_back({"row-click", ClickRows(s, rounds * 10), "a click on a row of the list"});
  }
  if (Wanted("suggest") && suggestions) {
    // Only the full dictionary knows these words; the sample has its own.
    const bool full = sample.empty() && std::stol(headwords) > 100000;
    const std::vector<const char*> texts =
        full ? std::vector<const char*>{"recieve", "definately", "tommorow", "beleive"}
             : std::vector<const char*>{"ohuse", "dictionery"};
    lines.push_back({"suggest", Suggest(s, texts, rounds),
                     full ? "a keystroke that finds no row, to the suggestions painted: recieve, "
                            "definately, tommorow, beleive"
                          : "a keystroke that finds no row, to the suggestions painted"});
  }
  if (remember && Wanted("wordbook-add")) {
    lines.push_back({"wordbook-add", AddWords(s, rounds),
                     "star click on apple, bank, went, 中国 to committed and painted"});
  }
  if (remember && (Wanted("wordbook-open") || Wanted("export"))) {
    FillWordbook(w, 10000);
    if (Wanted("wordbook-open")) {
      lines.push_back({"wordbook-open", OpenWordbook(s, rounds),
                       "wordbook window opened on 10,000 words until painted"});
    }
    if (Wanted("export")) {
      lines.push_back({"export", ExportWordbook(s, std::max(4, rounds / 2)),
                       "10,000 words to an Anki text file and a CSV, in turn"});
    }
  }
  if (startUp && Wanted("start-up")) {
    lines.push_back({"start-up", StartUp(QINGHE_PROGRAM, dict, 10),
                     "process start to first entry page written"});
  }
  if (Wanted("popup")) {
    lines.push_back({"popup", Popup(s, rounds * 4),
                     "a selection of a headword until the popup has painted its entry"});
  }
  if (startUp && Wanted("handed-in")) {
    lines.push_back({"handed-in", HandedIn(QINGHE_PROGRAM, dict, 20),
                     "second start with a word until the running window wrote its page"});
  }
  const double rss = PeakRssMb();
  double userRss = 0;
  if (!userDicts.empty()) {
    // The same look-ups before any user dictionary is added: what the entry alone costs.
    if (Wanted("userdict-words-alone")) {
      lines.push_back({"userdict-words-alone", Quick(s, s.Window().r4, kUserWords, rounds),
                       "quick search, exact, the words of userdict-lookup without user "
                       "dictionaries: entry painted"});
    }
    AddUserDicts(s, userDicts);
    if (Wanted("userdict-lookup")) {
      lines.push_back({"userdict-lookup", UserLookups(s, rounds),
                       "quick search, exact, with 10 StarDict dictionaries of 200,000 headwords "
                       "enabled: entry and 10 articles painted"});
    }
    if (Wanted("userdict-typing")) {
      lines.push_back({"userdict-typing", UserTyping(s, rounds),
                       "typed zqx9, zqx9v, a start only the 10 user dictionaries have: "
                       "their headwords listed and painted"});
    }
    userRss = PeakRssMb();
  }
  std::vector<double> base;
  baseline = baseline && Wanted("keystroke-en");
  if (baseline) {
    const std::string copy = (s.Folder() / "default-form.edt").string();
    WriteDefaultFormCopy(IndexStoreName, copy);
    base = Baseline(copy, std::max(1, rounds / 3));
    lines.push_back({"baseline-keystroke-en", base,
                     "the English sequences, written statements on a default-form copy "
                     "(store part only)"});
  }
  std::fprintf(stderr, "paint events: grid %d, entry view %d\n", s.GridPaints(), s.ViewPaints());

  std::printf("%-21s %7s %7s %5s\n", "case", "p50_ms", "p95_ms", "n");
  for (const auto& l : lines) Print(l);
  if (baseline) {
    // Every interactive look-up against the same store-only baseline, p95 to p95.
    for (const char* name : {"keystroke-en", "keystroke-zh", "userdict-lookup"}) {
      const auto line =
          std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.name == name; });
      if (line == lines.end()) continue;
      std::printf("%-21s %7.1f\n", ("ratio " + line->name).c_str(),
                  Percentile(base, 0.95) / Percentile(line->ms, 0.95));
    }
  }
  std::printf("%-21s %s\n", "headwords", headwords.c_str());
  std::printf("%-21s %7.1f\n", "peak-rss-mb", rss);
  if (!userDicts.empty()) std::printf("%-21s %7.1f\n", "peak-rss-userdict-mb", userRss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen, every raise of the popup or the window says so once more; the table stays legible.
  static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (qtDefault && text != QLatin1String("This plugin does not support raise()")) {
          qtDefault(type, context, text);
        }
      });
  std::string dict;
  int rounds = 15;
  bool baseline = true;
  bool startUp = true;
  int synthetic = 0;
  bool rewrite = false;
  bool remember = true;
  bool makeUserDicts = false;
  fs::path userDicts;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--dict=", 0) == 0) {
      dict = arg.substr(7);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg == "--detail") {
      detail = true;
    } else if (arg == "--cpu") {
      cpuClock = true;
    } else if (arg == "--no-baseline") {
      baseline = false;
    } else if (arg == "--no-history") {
      remember = false;
    } else if (arg == "--no-start-up") {
      startUp = false;
    } else if (arg == "--whole-lists") {
      wholeLists = true;
    } else if (arg.rfind("--only=", 0) == 0) {
      only = arg.substr(7);
    } else if (arg == "--make-user-dicts") {
      makeUserDicts = true;
    } else if (arg.rfind("--user-dicts=", 0) == 0) {
      userDicts = fs::absolute(arg.substr(13));
    } else if (arg == "--rewrite-index") {
      rewrite = true;
    } else if (arg.rfind("--make-synthetic=", 0) == 0) {
      synthetic = std::atoi(arg.c_str() + 17);
    } else {
      rest.push_back(arg);
    }
  }
  try {
    if (synthetic > 0) {
      if (rest.size() != 1) throw std::runtime_error("--make-synthetic=COUNT needs a FOLDER");
      bench::WriteSyntheticDictionary(
          rest.front(), synthetic,
          fs::path(QINGHE_SOURCE_DIR) / "tools" / "dictbuild" / "encd.css");
      return 0;
    }
    if (makeUserDicts) {
      if (rest.size() != 1) throw std::runtime_error("--make-user-dicts needs a FOLDER");
      WriteUserDicts(rest.front());
      return 0;
    }
    if (rewrite) {
      if (rest.size() != 2) throw std::runtime_error("--rewrite-index needs FROM and TO folders");
      RewriteIndex(rest[0], rest[1]);
      return 0;
    }
    if (dict.empty() || !rest.empty()) {
      std::cerr
          << "usage: lookup_table --dict=FOLDER [--rounds=N] [--cpu] [--detail] [--no-baseline] "
             "[--no-start-up] [--no-history] [--only=CASE] [--whole-lists]\n       lookup_table "
             "--make-synthetic=COUNT FOLDER\n"
             "       lookup_table --rewrite-index FROM TO\n";
      return 2;
    }
    QApplication application(argc, argv);
    return Run(fs::absolute(dict), rounds, baseline, startUp, remember, userDicts);
  } catch (const std::exception& e) {
    std::cerr << "lookup_table: " << e.what() << '\n';
    return 1;
  }
}
