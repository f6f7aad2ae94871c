// Program entry: the platform services, then the start-up sequence.

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/StartNumber.h"
#include "app/Startup.h"
#include "app/lexora.h"
#include "desktop/DesktopShell.h"
#include "desktop/PortalColorScheme.h"
#include "desktop/PortalScreenshot.h"
#include "desktop/PortalShortcut.h"
#include "desktop/QtClipboard.h"
#include "desktop/QtSoundPlayer.h"
#include "desktop/QtSpeech.h"
#include "desktop/SelectionWatch.h"
#include "desktop/SessionBus.h"
#include "desktop/X11Key.h"
#include "pointer/Picture.h"
#include "ui/ArticleView.h"
#include "ui/FileChooser.h"
#include "ui/Files.h"
#include "ui/Gbk.h"
#include "ui/Platform.h"
#include "ui/ViewFocus.h"
#include "ui/WebBrowser.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
// clang-format on
#endif

namespace {

// A running window that does not answer within this is left alone; this start opens its own.
constexpr int kHandOverTimeoutMs = 3000;

// What another program holds selected, read at once; empty after this without an answer.
constexpr int kSelectionReadMs = 2000;

QString ReadSelectionNow(ui::TSelectionWatch& watch) {
  QString text;
  QEventLoop loop;
  bool done = false;
  watch.Read([&](const QString& selected) {
    text = selected;
    done = true;
    loop.quit();
  });
  if (!done) {
    QTimer::singleShot(kSelectionReadMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return text;
}

// The bytes of --lookup-in-picture's file ("-": standard input), one more than a picture may
// have so that the look-up can say it is too large; nothing when it cannot be read.
std::optional<QByteArray> ReadPicture(const QString& name) {
  QFile file;
  const bool open = name == QLatin1String("-")
                        ? file.open(stdin, QIODevice::ReadOnly)
                        : (file.setFileName(name), file.open(QIODevice::ReadOnly));
  if (!open) return std::nullopt;
  QByteArray bytes = file.read(pointer::kMostPictureBytes + 1);
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

void Print(std::FILE* to, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
}

// The exit code of a command line that starts no window; nothing for one that does.
std::optional<int> AnswerAlone(const app::TCommandLine& line) {
  switch (line.action) {
    case app::TCommandLine::TAction::Help:
      Print(stdout, app::HelpText());
      return 0;
    case app::TCommandLine::TAction::Version:
      Print(stdout, app::VersionText());
      return 0;
    case app::TCommandLine::TAction::Misuse:
      Print(stderr, app::UsageLine());
      return 2;
    case app::TCommandLine::TAction::Start:
      break;
  }
  return std::nullopt;
}

// A native Wayland window in a Wayland session, X11 elsewhere; each falls back on the other.
// Returns whether the user had chosen Qt's platform already.
bool ChoosePlatform() {
  const bool chosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
  const QByteArray platforms = ui::PreferredPlatforms(
      qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"));
  if (!platforms.isEmpty()) qputenv("QT_QPA_PLATFORM", platforms);
  return chosen;
}

// The real platform services, made once the application object exists.
struct TRealServices {
  ui::TQtDialogs dialogs;
  ui::TQtUrlOpener urls;
  ui::TDesktopShellLinks links;
  ui::TQtSpeechVoice speech;
  ui::TQtSoundPlayer sounds;
  ui::TQtClipboard clipboard;
  ui::TNetworkPageFetcher pages;
  ui::TQtFileChooser files;
  ui::TPortalScreenshot screenshot{pointer::kMostPictureBytes + 1};
  ui::TX11KeyGrab pointerKey;
  // Where the desktop binds keys through its portal (KDE Plasma), the look-up of the selection
  // can have one; the desktop may ask the user first, and lets them change it.
  // The look-up at the pointer gets a key in the same session.
  ui::TPortalShortcut shortcut{QList<ui::TPortalShortcut::TKey>{
      {QLatin1String(ui::kSelectionKeyId), QStringLiteral("青禾英语词典：查询选中的文字"),
       QStringLiteral("CTRL+ALT+d")},
      {QLatin1String(ui::kPointerKeyId), QStringLiteral("青禾英语词典：查询指针下的词"),
       QStringLiteral("CTRL+ALT+f")}}};
};

TServices ServicesOf(TRealServices& real, ui::TSelectionWatch* selection) {
  TServices services;
  services.dialogs = &real.dialogs;
  services.urls = &real.urls;
  services.links = &real.links;
  services.speech = &real.speech;
  services.sounds = &real.sounds;
  services.clipboard = &real.clipboard;
  services.pages = &real.pages;
  services.seed = app::DefaultSeed;
  const QString program = QCoreApplication::applicationFilePath();
  services.exePath = ui::ToGbk(app::ShortcutTarget(program));
  // The portable folder keeps its pages and marker; a shared installation writes nothing of
  // its own, even for root, who could.
  const app::TWritePlaces places =
      app::ChooseWritePlaces(!app::IsInstalledCopy(program) && ui::FolderWritable("."));
  services.markerPath = places.markerPath;
  services.pageFolder = places.pageFolder;
  services.settingsFile = places.settingsFile;
  services.userDataFile = places.userDataFile;
  services.cacheFolder = places.cacheFolder;
  services.files = &real.files;
  services.articleViews = ui::LoadArticleView;
  services.selection = selection;
  services.shortcut = &real.shortcut;
  services.screenshot = &real.screenshot;
  // Grabbed on the root window: X11 only.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    services.pointerKey = &real.pointerKey;
  }
  return services;
}

// A picture the running program fetches itself, named by its bus action.
void LookUpPictureOf(Tflexora& window, const QString& action) {
  if (action == QLatin1String("lookup-screenshot")) {
    window.LookUpScreenshot();
  } else {
    window.LookUpClipboardPicture();
  }
}

// What reaches the running window over the session bus goes to window.
void AnswerTheBus(ui::TApplicationObject& busObject, Tflexora& window) {
  busObject.SetHandlers({[&window] { window.BringToFront(); },
                         [&window](const QString& words) { window.LookUpHandedIn(words); },
                         [&window](const QByteArray& token) {
                           // For a popup that must take the focus to read the selection.
                           if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
                           window.LookUpSelection();
                           qunsetenv("XDG_ACTIVATION_TOKEN");
                         },
                         [&window] { window.LookUpAtPointer(); },
                         [&window](const QByteArray& bytes) { window.LookUpInPicture(bytes); },
                         [&window](const QString& action) { LookUpPictureOf(window, action); }});
}

// Hands what this start asks for to the window already running; false when none took it.
bool HandOver(const app::TCommandLine& line, const std::optional<QByteArray>& picture,
              const QString& text) {
  if (line.lookupAtPointer) {
    return ui::HandActionToRunning(QStringLiteral("lookup-at-pointer"), {}, kHandOverTimeoutMs);
  }
  if (picture) {
    return ui::HandActionToRunning(QStringLiteral("lookup-in-picture"), {QVariant(*picture)},
                                   kHandOverTimeoutMs);
  }
  if (!line.pictureOf.isEmpty()) {
    return ui::HandActionToRunning(line.pictureOf, {}, kHandOverTimeoutMs);
  }
  return line.lookupSelection ? ui::HandSelectionToRunning(kHandOverTimeoutMs)
                              : ui::HandToRunning(text, kHandOverTimeoutMs);
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << app::FromLocaleBytes(argv[i]);
  const app::TCommandLine line = app::ParseCommandLine(args);
  if (const std::optional<int> code = AnswerAlone(line)) return *code;
  std::optional<QByteArray> picture;
  if (!line.picture.isEmpty() && !(picture = ReadPicture(line.picture))) {
    Print(stderr, QStringLiteral("qinghe-dict: cannot read %1\n").arg(line.picture));
    return 1;
  }
#ifdef _WIN32
  // The shell link object and the speech object live in this thread's single-threaded apartment.
  CoInitialize(nullptr);
  OleInitialize(nullptr);
#endif
  ui::KeepFreedMemory();
  ui::KeepFromStartingABus();
  const bool platformChosen = ChoosePlatform();
  // Qt sees no argument: every word is the user's text, even one Qt would take for its own.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  ui::KeepEngineOffOpenGL();
  // Programs started from here (a browser, the help) choose for themselves.
  if (!platformChosen) qunsetenv("QT_QPA_PLATFORM");

  const std::unique_ptr<ui::TSelectionWatch> selection = ui::WatchSelection();
  const QString text = line.selection ? ReadSelectionNow(*selection).trimmed() : line.text;
  // One window per session: a running one takes the text and this process ends.
  ui::TApplicationObject busObject;
  if (ui::ClaimSessionName(busObject) == ui::TBusClaim::Taken && HandOver(line, picture, text)) {
    return 0;
  }

  TRealServices real;
  const TServices services = ServicesOf(real, selection.get());
  // Light or dark as the desktop is, before the first window is built.
  ui::TPortalColorScheme colorScheme;
  ui::TAppearance::Shared().Follow(&colorScheme);

  ui::InstallViewFocusFilters(application);
  const int result = app::Run(application, services, [&](Tflexora& window) {
    AnswerTheBus(busObject, window);
    if (!text.isEmpty()) window.LookUpHandedIn(text);
    if (line.lookupSelection) window.LookUpSelection();
    if (line.lookupAtPointer) window.LookUpAtPointer();
    if (picture) window.LookUpInPicture(*picture);
    if (!line.pictureOf.isEmpty()) LookUpPictureOf(window, line.pictureOf);
  });
  // The window is gone: a call still on its way is only kept, never handed to it.
  busObject.SetHandlers({});
#ifdef _WIN32
  OleUninitialize();
  CoUninitialize();
#endif
  return result;
}
