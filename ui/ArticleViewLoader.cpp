// Loads the browser engine's library on first use. Nothing here links the engine: a user who
// never sees an MDict article never maps its libraries.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <array>
#include <stdexcept>

#include "ui/ArticleView.h"
#include "ui/ArticleViewFactory.h"
#include "ui/Ports.h"

namespace ui {

namespace {

const char kLibraryName[] = "libqinghe-webview.so";

[[noreturn]] void Fail(const QString& library, const QString& reason) {
  throw EPlatformError(QStringLiteral("无法载入网页引擎库 “%1”：%2").arg(library, reason));
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The engine describes its start on this category, and the description reads the OpenGL
// context shared with the application, which only exists when it was asked for before the
// application object (see below): without one it crashes. Silent, it starts.
void QuietEngineStart(QLoggingCategory* category) {
  if (previousFilter) previousFilter(category);
  if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
    category->setEnabled(QtDebugMsg, false);
    category->setEnabled(QtInfoMsg, false);
  }
}

// The engine draws in software: no flags of the user's, or theirs say so.
bool EngineInSoftware(const QByteArray& flags) {
  return flags.isEmpty() || flags.split(' ').contains("--disable-gpu");
}

// Read by the engine when it starts, which is after this, on the first view.
void PrepareEngineEnvironment() {
  // Chromium refuses to start its sandbox as root; the engine then needs it off.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // The engine starts after the application, so no OpenGL context is shared with it (sharing
  // one would cost every user a context at start-up). Chromium's own compositing in software
  // needs none, and articles are text: no GPU process.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.isEmpty()) flags = "--disable-gpu";
  // Without the sandbox the zygote, two processes kept to fork renderers into it, buys
  // nothing: the one renderer the frame needs is started directly (some 50 MB less resident).
  // With the sandbox Chromium needs it.
  const QList<QByteArray> given = flags.split(' ');
  if ((qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1" || given.contains("--no-sandbox")) &&
      !given.contains("--no-zygote")) {
    flags += " --no-zygote";
  }
  // WebRTC's own UDP is not a request the frame's interceptor sees: an article may reach no
  // peer that way either, whatever flags the user gave.
  flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

TArticleViewFactory Factory() {
  // Loaded once and never unloaded: the engine's threads outlive any one view.
  static TArticleViewFactory factory = nullptr;
  if (factory) return factory;
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(kLibraryName);
  const QString shown = QDir::toNativeSeparators(path);
  if (!QFileInfo::exists(path)) Fail(shown, QStringLiteral("文件不存在"));
  PrepareEngineEnvironment();
  previousFilter = QLoggingCategory::installFilter(QuietEngineStart);
  QLibrary library(path);
  library.setLoadHints(QLibrary::PreventUnloadHint);
  if (!library.load()) Fail(shown, library.errorString());
  auto found = reinterpret_cast<TArticleViewFactory>(library.resolve(QINGHE_ARTICLE_VIEW_FACTORY));
  if (!found) Fail(shown, QStringLiteral("库中没有 %1").arg(QINGHE_ARTICLE_VIEW_FACTORY));
  factory = found;
  return factory;
}

QtMessageHandler previousHandler = nullptr;

// The engine warns that it was started from a plugin and asks for the shared OpenGL context,
// which it does not need with its GPU off. Everything else passes.
void QuietPluginWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg &&
      text.startsWith(QLatin1String("Qt WebEngine seems to be initialized"))) {
    return;
  }
  if (previousHandler) previousHandler(type, context, text);
}

// Wayland's complaint that the client buffer integration "none" does not exist.
void QuietNoOpenGL(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
      text.contains(QLatin1String("client buffer integration"))) {
    return;
  }
  if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

void KeepEngineOffOpenGL() {
  // The platform's own switch for the OpenGL it offers.
  const QString platform = QGuiApplication::platformName();
  const char* variable = platform == QLatin1String("xcb") ? "QT_XCB_GL_INTEGRATION"
                         : platform == QLatin1String("wayland")
                             ? "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"
                             : nullptr;
  if (variable == nullptr || !qEnvironmentVariableIsEmpty(variable) ||
      !EngineInSoftware(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))) {
    return;
  }
  // The platform reads the variable when first asked about OpenGL, and keeps its answer; the
  // programs started from here (a browser) choose for themselves. Wayland's says that no such
  // integration exists: expected, not shown.
  qputenv(variable, "none");
  previousHandler = qInstallMessageHandler(QuietNoOpenGL);
  QOpenGLContext::supportsThreadedOpenGL();
  qInstallMessageHandler(previousHandler);
  qunsetenv(variable);
}

std::unique_ptr<TArticleView> LoadArticleView(QWidget* parent, TResourceLoader resources,
                                              TLinkHandler links) {
  struct TQuiet {
    TQuiet() { previousHandler = qInstallMessageHandler(QuietPluginWarning); }
    ~TQuiet() { qInstallMessageHandler(previousHandler); }
  } quiet;
  const TArticleViewFactory make = Factory();
  std::array<char, 512> error{};
  TArticleView* view = make(parent, &resources, &links, error.data(), error.size());
  if (!view) {
    Fail(QDir::toNativeSeparators(
             QDir(QCoreApplication::applicationDirPath()).filePath(kLibraryName)),
         QString::fromUtf8(error.data()));
  }
  return std::unique_ptr<TArticleView>(view);
}

}  // namespace ui
