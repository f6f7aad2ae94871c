#pragma once

// The frame that shows the articles of the user's MDict dictionaries. They are HTML written
// for a browser (block-styled spans, hidden toggles, ::before content, scripts), so they run
// in a real browser engine. The engine lives in a library loaded on first use: a user
// without such dictionaries never loads it.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace ui {

// One dictionary's articles for the word on show.
struct TArticlePage {
  int source = 0;      // which dictionary, handed back to the resource loader
  QString title;       // the dictionary's title, on its bar
  QString html;        // its articles, one after another (UTF-8 text as QString)
  QString styleSheet;  // the dictionary's own style sheet, if any
};

// A resource an article asks for (image, style sheet, script, font) by the name it uses;
// nullopt when the dictionary has none. Every other request (http, https, ftp, file, ...)
// is refused by the view.
using TResourceLoader = std::function<std::optional<QByteArray>(int source, const QString& name)>;
// A link the user followed: entry://word, bword://word, sound://name. It comes as the scheme
// and, as the path, all that follows "scheme://" with its escapes undone (link.path() is the
// word or the name whole: QUrl would read it as a host, lower-cased and without spaces).
using TLinkHandler = std::function<void(int source, const QUrl& link)>;

// The frame's height in pixels as drawn (zoom included), and where each dictionary's bar
// starts in it: (source, y) in the order shown.
using TFrameLayout = std::function<void(int height, const std::vector<std::pair<int, int>>& bars)>;

// The frame never scrolls itself: it is shown at its content's height, inside the entry
// view's scrolled page, and wheel turns over it go to its parent widget.
class TArticleView {
 public:
  virtual ~TArticleView() = default;
  virtual QWidget* Widget() = 0;
  virtual void SetPages(const std::vector<TArticlePage>& pages) = 0;
  virtual void SetDark(bool dark) = 0;
  virtual void SetZoom(double factor) = 0;  // the entry pages' zoom, 1.0 = 100%
  // Told whenever the frame's height or its bars' places change.
  virtual void OnLayout(TFrameLayout changed) = 0;
};

// Loads the engine's library (beside the program) and makes a view under parent. Throws
// std::runtime_error, naming the library and the reason (UTF-8), when it cannot be loaded.
std::unique_ptr<TArticleView> LoadArticleView(QWidget* parent, TResourceLoader resources,
                                              TLinkHandler links);

// Right after the application object: on X11 and Wayland, while the engine draws in software
// (unless the user's engine flags say otherwise), the platform offers no OpenGL. Nothing else
// of the program draws with it; the engine, asking the platform about it when it starts, would
// load the system's OpenGL driver (Mesa with LLVM: some 50 MB resident) only to draw without it.
void KeepEngineOffOpenGL();

}  // namespace ui
