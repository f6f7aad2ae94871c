// Every kind of failure reaches the error box in the words its thrower wrote, Chinese included,
// whatever encoding the thrower works in.

#include <gtest/gtest.h>

#include <QDir>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/Wordbook.h"
#include "app/lexora.h"
#include "store/StoreTable.h"
#include "store/gob.h"
#include "tests/app/AppFixture.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "userdict/UserDictionary.h"

namespace {

namespace fs = std::filesystem;

// Drives five kinds of failure through the window's error runner. Each must produce exactly one
// error dialog, titled with the application's title, whose text begins with the expected message
// once it is converted from GBK. The cases are a store opened by a GBK name, a user dictionary
// opened by a UTF-8 path (directly and from a worker thread whose exception is carried back), a
// wordbook export into a missing folder, and a desktop file write into a missing folder.
class ErrorSourcesTest : public apptest::AppTest {};

TEST_F(ErrorSourcesTest, EachSourceShowsItsMessageInTheErrorBox) {
  WriteMarker();
  WriteStores();
  // User data and settings go into the fixture's folder, so the window built below reads and
  // writes only there.
  services.userDataFile = QString::fromStdString((dir_.path() / "user.db").string());
  services.settingsFile = QString::fromStdString((dir_.path() / "settings.ini").string());
  Tflexora w(services);
  app::TWordbookForm book(w, w.Memory(), services.settingsFile);
  const QString here = QDir::currentPath();
  // The path holds Chinese characters, so the message only matches if the path's text survives the
  // UTF-8 to GBK conversion.
  const fs::path broken = dir_.path() / "坏词典.ifo";
  const QString unread =
      QStringLiteral("无法读取词典文件 “%1”").arg(QString::fromStdString(broken.string()));

  const struct {
    const char* source;
    std::function<void()> fail;
    QString shown;
  } cases[] = {
      {"store (GBK)", [] { TSQLiteDatabase missing(ui::Gbk("词典.edt"), IndexStoreKey); },
       QStringLiteral("Failed to open database \"词典.edt\" : unable to open database file.")},
      {"user dictionary (UTF-8)", [&] { userdict::Open(broken); }, unread},
      {"reader thread",
       [&] {
         // Captured by reference, so the worker's exception outlives the thread and can be
         // rethrown on the caller's thread, where Run catches it.
         std::exception_ptr failure;
         std::thread reader([&] {
           try {
             userdict::Open(broken);
           } catch (...) {
             failure = std::current_exception();
           }
         });
         // The join comes before the rethrow so that failure is already set when it is read.
         reader.join();
         std::rethrow_exception(failure);
       },
       unread},
      {"export",
       [&] {
         // The target folder does not exist under the current directory, so the export cannot
         // create its file.
         book.Export(app::TWordbookForm::TExportKind::Csv,
                     here + QStringLiteral("/没有的文件夹/生词.csv"));
       },
       QStringLiteral("无法导出到 \"%1/没有的文件夹/生词.csv\"：")
           .arg(QDir::toNativeSeparators(here))},
      {"desktop (a file of the page ring)",
       [] { ui::WriteFileBytes(ui::Gbk("没有的文件夹/1.html"), "x"); },
       QStringLiteral("Cannot create file \"%1/没有的文件夹/1.html\". No such file or directory.")
           .arg(here)},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the size check counts only this case's dialog.
    dialogs.errors.clear();
    w.Errors().Run(c.fail);
    ASSERT_EQ(dialogs.errors.size(), 1u) << c.source;
    EXPECT_EQ(dialogs.errors[0].first, app::ApplicationTitle()) << c.source;
    // The reasons the system and Qt give are their own words; the rest is ours.
    const QString shown = ui::FromGbk(dialogs.errors[0].second);
    // Only the prefix is compared, because the system's or Qt's reason follows the message's own
    // words.
    EXPECT_EQ(shown.left(c.shown.size()), c.shown) << c.source << ": " << shown.toStdString();
  }
}

}  // namespace
