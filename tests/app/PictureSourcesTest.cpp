// The words of a picture from elsewhere than a file, read through the same path as a picture
// file: the clipboard's picture, and a screenshot from a screenshot portal of the test's own on
// a private session bus.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/SelectionPopup.h"
#include "desktop/PortalScreenshot.h"
#include "pointer/Picture.h"
#include "pointer/Recogniser.h"
#include "tests/app/AppFixture.h"
#include "tests/app/PrivateBus.h"
#include "tests/support/TextPicture.h"
#include "ui/EmbeddedWB.h"

namespace {

constexpr int kWaitMs = 20000;

// The desktop's screenshot portal as a script: how the learner answers its dialog, and the
// picture it writes into a file of its own.
class FakeScreenshots : public QDBusVirtualObject {
 public:
  bool offers = true;
  unsigned answer = 0;  // the Response code
  QImage picture;
  QVariantMap options;  // of the last call
  QString written;      // the file it wrote
  int calls = 0;

  FakeScreenshots(QDBusConnection bus, QString folder) : bus_(std::move(bus)), folder_(folder) {
    bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                               QDBusConnection::SubPath);
    bus_.interface()->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& call, const QDBusConnection&) override {
    if (!offers || call.interface() != QStringLiteral("org.freedesktop.portal.Screenshot")) {
      return false;
    }
    ++calls;
    options = qdbus_cast<QVariantMap>(call.arguments().last().value<QDBusArgument>());
    const QString request = apptest::RequestPathOf(call, options);
    bus_.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    if (answer != 0) {
      apptest::Respond(bus_, request, answer, {});
      return true;
    }
    written = folder_ + QStringLiteral("/Screenshot from now.png");
    picture.save(written);
    apptest::Respond(bus_, request, 0,
                     {{QStringLiteral("uri"), QUrl::fromLocalFile(written).toString()}});
    return true;
  }

 private:
  QDBusConnection bus_;
  QString folder_;
};

// The screenshots of another, counting the answers handed to the program.
class TCountedScreenshots : public ui::IScreenshot {
 public:
  explicit TCountedScreenshots(ui::IScreenshot& inner) : inner_(inner) {}
  void Take(QWidget* window, std::function<void(const TShot&)> done) override {
    inner_.Take(window, [this, done = std::move(done)](const TShot& shot) {
      done(shot);
      ++answered;
    });
  }
  int answered = 0;

 private:
  ui::IScreenshot& inner_;
};

class PictureSourcesTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    WriteMarker();
    WriteStores();
  }
  // The popup once it shows something other than that it reads.
  static bool Answered(const Tflexora& w) {
    return QTest::qWaitFor(
        [&] {
          return w.Popup() != nullptr && w.Popup()->isVisible() &&
                 w.Popup()->View->toPlainText() != QStringLiteral("正在识别…");
        },
        kWaitMs);
  }
  // Three words on a line: bear is nearest the centre.
  static QImage Words() {
    return testpicture::DrawLines({QStringLiteral("able bear cat")},
                                  testpicture::PixelFont(QStringLiteral("DejaVu Sans"), 16),
                                  Qt::black, Qt::white)
        .image;
  }
  static bool CanRead() {
    pointer::TRecogniser recogniser;
    return recogniser.Has(pointer::TScript::Latin);
  }
};

TEST_F(PictureSourcesTest, TheClipboardsPictureIsReadAsAPictureFileIs) {
  const QImage words = Words();
  const struct {
    const char* what;
    QImage image;
    QString said;  // the popup's sentence; empty: the words found
  } cases[] = {
      {"nothing", QImage(),
       QStringLiteral("剪贴板里没有图片：先复制一张图片或截图，再查图片里的词")},
      {"too large", QImage(5000, 4000, QImage::Format_Mono),
       QStringLiteral("图片太大：最多 1600 万像素")},
      {"words", words, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.said.isEmpty() && !CanRead()) GTEST_SKIP() << "tesseract-ocr-eng is missing";
    clipboard.image = c.image;
    Tflexora w(services);
    w.LookUpClipboardPicture();
    ASSERT_TRUE(Answered(w));
    app::TSelectionPopup& popup = *w.Popup();
    if (!c.said.isEmpty()) {
      EXPECT_EQ(popup.View->toPlainText(), c.said);
      continue;
    }
    // The word nearest the picture's centre is looked up, the others are links.
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("bear"));
    EXPECT_TRUE(popup.WordsLabel->text().contains(QStringLiteral("able")));
    EXPECT_TRUE(popup.WordsLabel->text().contains(QStringLiteral("cat")));
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(PictureSourcesTest, AScreenshotIsReadFromMemoryItsFileRemovedAtOnce) {
  apptest::TPrivateBus bus;
  if (!bus.Start(kWaitMs)) GTEST_SKIP() << "no dbus-daemon to start";
  QTemporaryDir folder;
  FakeScreenshots portal(bus.Connect(QStringLiteral("portal")), folder.path());
  ui::TPortalScreenshot screenshots(pointer::kMostPictureBytes + 1,
                                    bus.Connect(QStringLiteral("program")));
  const QImage words = Words();
  const struct {
    const char* what;
    bool offers;
    unsigned answer;
    bool service;  // the program has a way to take one
    QString said;  // the start of the popup's sentence; empty: the words found, or (cancelled)
                   // no popup at all
  } cases[] = {
      {"taken", true, 0, true, {}},
      {"cancelled", true, 1, true, {}},
      {"failed", true, 2, true, QStringLiteral("截图没有成功：")},
      {"no portal", false, 0, true, QStringLiteral("截图没有成功：")},
      {"no way", true, 0, false, QStringLiteral("这个桌面不能替词典截图")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.answer == 0 && c.offers && c.service && !CanRead()) continue;
    portal.offers = c.offers;
    portal.answer = c.answer;
    portal.picture = words;
    portal.calls = 0;
    TCountedScreenshots counted(screenshots);
    services.screenshot = c.service ? &counted : nullptr;
    Tflexora w(services);
    w.LookUpScreenshot();
    if (c.answer == 1) {
      // Once the program has had the answer and done with it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return counted.answered == 1; }, kWaitMs));
      QCoreApplication::processEvents();
      EXPECT_TRUE(w.Popup() == nullptr || !w.Popup()->isVisible());
      continue;
    }
    ASSERT_TRUE(Answered(w));
    app::TSelectionPopup& popup = *w.Popup();
    if (!c.said.isEmpty()) {
      EXPECT_TRUE(popup.View->toPlainText().startsWith(c.said))
          << popup.View->toPlainText().toStdString();
      continue;
    }
    // The learner draws the box; the picture lives in memory only.
    EXPECT_EQ(portal.options.value(QStringLiteral("interactive")).toBool(), true);
    EXPECT_FALSE(portal.written.isEmpty());
    EXPECT_FALSE(QFile::exists(portal.written));
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("bear"));
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
