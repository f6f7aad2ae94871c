#include "desktop/SelectionWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

#include "desktop/DataControlWatch.h"
#include "desktop/XWaylandWatch.h"

namespace ui {

namespace {

// The selection as Qt sees it: every X11 client's, and a native Wayland window's only while it
// has the focus.
class TQtSelectionWatch : public TSelectionWatch {
 public:
  explicit TQtSelectionWatch(bool watches) : watches_(watches) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
      connect(clipboard, &QClipboard::selectionChanged, this,
              [this, clipboard] { emit Changed(clipboard->text(QClipboard::Selection)); });
    }
  }
  void Read(std::function<void(const QString&)> done) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    done(clipboard != nullptr ? clipboard->text(QClipboard::Selection) : QString());
  }
  bool Watches() const override { return watches_; }
  bool WantsFocus() const override {
    return !watches_ && QGuiApplication::focusWindow() == nullptr;
  }

 private:
  bool watches_;
};

}  // namespace

std::unique_ptr<TSelectionWatch> WatchSelection(TSelectionBackend* chosen) {
  TSelectionBackend backend = ChooseSelectionBackend(CurrentSessionFacts());
  std::unique_ptr<TSelectionWatch> watch;
  switch (backend) {
    case TSelectionBackend::ExtDataControl:
    case TSelectionBackend::WlrDataControl:
      watch = OpenDataControlWatch(backend == TSelectionBackend::ExtDataControl);
      break;
    case TSelectionBackend::XWayland:
      watch = OpenXWaylandWatch();
      break;
    case TSelectionBackend::QtClipboard:
    case TSelectionBackend::None:
      break;
  }
  if (!watch) {
    // What could not be opened leaves Qt's view, which still sees what is selected while a
    // window of ours has the focus.
    if (backend != TSelectionBackend::QtClipboard && backend != TSelectionBackend::None) {
      std::fprintf(stderr, "qinghe-dict: cannot watch the selection through %s\n",
                   BackendName(backend));
    }
    const bool x11 = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    backend = x11 ? TSelectionBackend::QtClipboard : TSelectionBackend::None;
    watch = std::make_unique<TQtSelectionWatch>(x11);
  }
  if (chosen != nullptr) *chosen = backend;
  return watch;
}

}  // namespace ui
