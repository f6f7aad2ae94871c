// The MDict articles' frame in Qt WebEngine, built as a library of its own that the program
// loads on first use (ui/ArticleViewLoader.cpp).
//
// The frame is one document with a collapsible bar per dictionary; each dictionary's articles
// run in an iframe of their own at qinghe-res://dS/ (S the dictionary's source), so relative and
// absolute resource names resolve to that dictionary and its style sheet touches nothing else.
// The engine keeps resources it has seen by their address: one address is one dictionary's
// file, whatever word or place on the page it is shown for. Only that scheme (and
// data:/blob:, which never reach a network) is loaded; everything else is refused twice: by
// the request interceptor and by each document's content security policy.

#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "ui/ArticleViewFactory.h"

namespace {

const QByteArray kScheme = "qinghe-res";
// The links an article may follow; the program looks them up or plays them.
const char* const kLinkSchemes[] = {"entry", "bword", "sound"};

const char kPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src qinghe-res: data: "
    "blob: 'unsafe-inline' 'unsafe-eval'\">";

// Registered once, before the first profile: the engine fixes its schemes when it starts,
// which in this program is on the first view, long after the application object.
void RegisterSchemes() {
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme own(kScheme);
  own.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  own.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(own);
  // Known to the engine, so following one is a navigation the page sees instead of a hand-over
  // to the desktop; a path, so a word keeps its case and its Chinese.
  for (const char* name : kLinkSchemes) {
    QWebEngineUrlScheme link(name);
    link.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(link);
  }
}

bool IsLinkScheme(const QString& scheme) {
  return std::any_of(std::begin(kLinkSchemes), std::end(kLinkSchemes),
                     [&](const char* s) { return scheme.compare(QLatin1String(s)) == 0; });
}

// A link as the program receives it: the scheme, and as the path all that follows
// "scheme://" with its percent escapes undone. QUrl would read that part as a host name,
// which lowers the case, turns Chinese into punycode and refuses a space ("take off").
QUrl LinkUrl(const QString& href) {
  const qsizetype colon = href.indexOf(QLatin1Char(':'));
  QString rest = href.mid(colon + 1);
  while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  QUrl link;
  link.setScheme(href.left(colon).toLower());
  link.setPath(QUrl::fromPercentEncoding(rest.toUtf8()), QUrl::DecodedMode);
  return link;
}

// What the pages look like now; read by the scheme handler as the engine asks.
struct TState {
  std::vector<ui::TArticlePage> pages;
  bool dark = false;
  int generation = 0;
  // The generation and colours of the last frame document handed to the engine.
  struct {
    int generation = -1;
    bool dark = false;
  } served;
  ui::TResourceLoader resources;
  ui::TLinkHandler links;
};

QString FrameColours(bool dark) {
  return dark ? QStringLiteral(
                    "html{background:#1f1f1f;color:#e0e0e0}"
                    "summary{background:#2d3a2d;color:#e8e8e8}")
              : QStringLiteral(
                    "html{background:#fff;color:#000}"
                    "summary{background:#e6efe2;color:#1d3a12}");
}

// The dictionaries' bars and frames for a generation of pages, as the frame's script takes
// them: show(generation, [[title, source, no scripts], ...]).
QString ShowCall(const TState& state) {
  QJsonArray titles;
  // Third: the articles have no script of their own, so they may be written over the last.
  for (const ui::TArticlePage& page : state.pages)
    titles.append(QJsonArray{page.title, page.source,
                             !page.html.contains(QLatin1String("<script"), Qt::CaseInsensitive)});
  // Inside a <script> of the frame's own page: a title holding "</script>" must stay text.
  const QString json = QString::fromUtf8(QJsonDocument(titles).toJson(QJsonDocument::Compact))
                           .replace(u'<', QStringLiteral("\\u003c"));
  return QStringLiteral("show(%1,%2)").arg(state.generation).arg(json);
}

// Loaded once per colour scheme; a new word only sends its bars and navigates each frame in
// place or has its document written over the last (a frame stays with its dictionary's
// origin, so no new page, process or frame is made). Each article reports its height; the frames
// grow to it so only the whole page scrolls. When every article has loaded and its height is in,
// the title becomes "shown N" for generation N as the engine draws that.
QByteArray FrameDocument(const TState& state) {
  QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") +
                 QLatin1String(kPolicy) + QStringLiteral("<style>") + FrameColours(state.dark) +
                 QStringLiteral(
                     "html{overflow:hidden}body{margin:0;font:14px sans-serif}"
                     "summary{padding:3px 8px;cursor:pointer;font-weight:bold;"
                     "user-select:none}"
                     "details{margin:0 0 4px}"
                     "iframe{display:block;width:100%;border:0}"
                     "</style></head><body><script>"
                     "var gen=0,waiting=[];"
                     "function show(g,titles){"
                     "gen=g;waiting=[];"
                     "var d=document.getElementsByTagName('details');"
                     "while(d.length>titles.length)d[d.length-1].remove();"
                     "for(var i=0;i<titles.length;++i){"
                     "var e=d[i],u='qinghe-res://d'+titles[i][1]+'/?g='+g;"
                     "if(!e){e=document.createElement('details');e.open=true;"
                     "e.appendChild(document.createElement('summary'));"
                     "var f=document.createElement('iframe');f.scrolling='no';f.src=u;"
                     "e.appendChild(f);document.body.appendChild(e);}"
                     // The same dictionary's article without scripts over an article of ours that
                     // has loaded and not left (it says "gone" when it does): written over it by
                     // its own script of ours (no script of the last article can trip over its own
                     // names then). Else navigated, in place, without a history entry per word.
                     "else if(titles[i][2]&&e.lastChild.ours&&e.dataset.s==titles[i][1]){"
                     "e.lastChild.ours=false;e.lastChild.sent=u;"
                     "e.lastChild.contentWindow.postMessage({load:u},'*');}"
                     "else{e.lastChild.sent=null;e.lastChild.contentWindow.location.replace(u);}"
                     "e.open=true;e.dataset.s=titles[i][1];e.firstChild.textContent=titles[i][0];"
                     "waiting.push(e.lastChild);}"
                     // A new word starts at its top, every dictionary unfolded.
                     "scrollTo(0,0);if(!waiting.length)drawn(g);}"
                     // Just before the engine draws the frame that has it.
                     "function drawn(g){requestAnimationFrame(function(){"
                     "if(g===gen)document.title='shown '+g;});}"
                     "addEventListener('message',function(e){"
                     "var m=e.data,f=document.getElementsByTagName('iframe');"
                     "if(m&&typeof m==='object'&&'gone' in m){"
                     // Its window may be gone too: the dictionary tells which frame it was.
                     "var d=document.getElementsByTagName('details');"
                     "for(var i=0;i<d.length;++i)if(d[i].dataset.s==m.gone){var l=d[i].lastChild;"
                     "l.ours=false;if(l.sent)l.contentWindow.location.replace(l.sent);}return;}"
                     "if(!m||m.g!==gen||typeof m.h!=='number')return;"
                     "for(var i=0;i<f.length;++i)if(f[i].contentWindow===e.source){"
                     "f[i].style.height=Math.ceil(m.h)+'px';"
                     "if(m.loaded){f[i].ours=true;f[i].sent=null;var "
                     "k=waiting.indexOf(f[i]);if(k>=0){waiting.splice(k,1);"
                     "if(!waiting.length)drawn(gen);}}}});");
  html += ShowCall(state) + QStringLiteral(";</script></body></html>");
  return html.toUtf8();
}

QByteArray ArticleDocument(const TState& state, std::size_t index, int generation) {
  const ui::TArticlePage& page = state.pages[index];
  QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") +
                 QLatin1String(kPolicy) +
                 QStringLiteral(
                     "<style>html{overflow:hidden;background:#fff;color:#000}"
                     "body{display:flow-root}</style>");
  // Links of the program's own schemes go out through a navigation of ours that says which
  // dictionary they came from (a sound is that dictionary's); the height goes to the frame.
  // First in the head, where no article or sheet can swallow it (an unclosed comment would).
  // The next word's document may be written over this one (see FrameDocument), which keeps
  // the window: the listeners of the last document go first.
  html += QStringLiteral(
              "<script>(function(){"
              "var o=window.qingheOwn;"
              "if(o){removeEventListener('click',o.click,true);"
              "removeEventListener('load',o.report);removeEventListener('pagehide',o.gone);}"
              "o=window.qingheOwn={click:function(e){"
              "var a=e.target&&e.target.closest?e.target.closest('a[href]'):null;"
              "if(!a)return;var h=a.getAttribute('href');"
              "if(!/^\\s*(entry|bword|sound):/i.test(h))return;"
              "e.preventDefault();"
              "var m=/^\\s*entry:\\/\\/#(.+)$/i.exec(h);"
              "if(m){var t=document.getElementById(m[1])||document.getElementsByName(m[1])[0];"
              "if(t)t.scrollIntoView();return;}"
              "location.href='qinghe-res://link/?d=%1&u='+encodeURIComponent(h.trim());"
              "},report:function(e){parent.postMessage({g:%2,loaded:!!e,"
              "h:document.documentElement.getBoundingClientRect().height},'*');},"
              "gone:function(){if(!o.writing)parent.postMessage({gone:%1},'*');}};"
              "addEventListener('click',o.click,true);"
              "o.sizes=new ResizeObserver(function(){o.report()});"
              "o.sizes.observe(document.documentElement);"
              "addEventListener('load',o.report);"
              // The next word's document, from the frame: fetched and written in place,
              // which costs the engine far less than a navigation; when that fails, navigated.
              "onmessage=function(e){if(e.source!==parent||!e.data||!e.data.load)return;"
              "var u=e.data.load,x=new XMLHttpRequest();x.open('GET',u);"
              "x.onload=function(){var t=x.responseText;"
              // What was written stays in the window until the engine collects it, which it
              // does late: after so much the window is replaced, which gets it collected.
              "window.qingheWritten=(window.qingheWritten||0)+t.length;"
              "if(x.status!==200&&x.status!==0||window.qingheWritten>262144)"
              "return location.replace(u);"
              "o.writing=true;o.sizes.disconnect();document.open();document.write(t);"
              "document.close();};"
              "x.onerror=function(){location.replace(u)};x.send();};"
              // Leaving for a document not ours (a link to a picture of the dictionary):
              // the frame is told, so a word sent here meanwhile is navigated to instead.
              "addEventListener('pagehide',o.gone);"
              "})();</script>")
              .arg(page.source)
              .arg(generation);
  if (state.dark) {
    // Dictionaries colour their articles for white paper; turned over as a whole they stay
    // readable whatever their sheet says, and pictures are turned back. The canvas under the
    // root is not turned over: it takes the frame's dark colour as it is.
    html += QStringLiteral(
        "<style>html{background:#1f1f1f;filter:invert(.88) hue-rotate(180deg)}"
        "img,video,picture,svg,[style*=\"background-image\"]"
        "{filter:invert(1) hue-rotate(180deg)}</style>");
  }
  if (!page.styleSheet.isEmpty()) {
    QString sheet = page.styleSheet;
    sheet.replace(QLatin1String("</"), QLatin1String("<\\/"));
    html += QStringLiteral("<style>") + sheet + QStringLiteral("</style>");
  }
  html += QStringLiteral("</head><body>") + page.html + QStringLiteral("</body></html>");
  return html.toUtf8();
}

// The index of the page on show whose dictionary a host dS names (S its source), or -1.
int PageIndex(const QString& host, const std::vector<ui::TArticlePage>& pages) {
  if (host.size() < 2 || host[0] != QLatin1Char('d')) return -1;
  bool ok = false;
  const int source = host.mid(1).toInt(&ok);
  if (!ok) return -1;
  const auto page = std::find_if(pages.begin(), pages.end(),
                                 [&](const ui::TArticlePage& p) { return p.source == source; });
  return page == pages.end() ? -1 : static_cast<int>(page - pages.begin());
}

class TSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  TSchemeHandler(TState& state, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), state_(state) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    const QString host = url.host();
    if (host == QLatin1String("frame")) {
      state_.served = {state_.generation, state_.dark};
      return Reply(job, "text/html", FrameDocument(state_));
    }
    // A frame's origin is its dictionary: its article reads that dictionary's files only, so
    // one dictionary cannot read or probe another's. The frame page places every article.
    const QUrl from = job->initiator();
    if (from.scheme() == QLatin1String(kScheme) && from.host() != host &&
        from.host() != QLatin1String("frame")) {
      return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
    const int index = PageIndex(host, state_.pages);
    if (index < 0) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    const QString path = url.path(QUrl::FullyDecoded);
    if (path == QLatin1String("/") || path.isEmpty()) {
      const int generation = QUrlQuery(url).queryItemValue(QStringLiteral("g")).toInt();
      return Reply(job, "text/html",
                   ArticleDocument(state_, static_cast<std::size_t>(index), generation));
    }
    std::optional<QByteArray> bytes;
    try {
      bytes = state_.resources(state_.pages[static_cast<std::size_t>(index)].source, path.mid(1));
    } catch (const std::exception& e) {
      // The engine called us; an exception cannot go back through it. The request fails and
      // the article shows without this resource.
      qWarning("qinghe-webview: %s", e.what());
      return job->fail(QWebEngineUrlRequestJob::RequestFailed);
    }
    if (!bytes) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    const QMimeType type = mimes_.mimeTypeForFileNameAndData(path, *bytes);
    Reply(job, type.name().toUtf8(), *bytes);
  }

 private:
  static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& body) {
    auto* buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply(type, buffer);
  }

  TState& state_;
  QMimeDatabase mimes_;
};

// Every request that is not ours ends here, before the engine opens anything.
class TInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    const bool allowed = scheme == QLatin1String(kScheme) || scheme == QLatin1String("data") ||
                         scheme == QLatin1String("blob") || scheme == QLatin1String("about");
    if (!allowed) info.block(true);
  }
};

class TPage : public QWebEnginePage {
 public:
  TPage(QWebEngineProfile* profile, TState& state, QObject* parent)
      : QWebEnginePage(profile, parent), state_(state) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (url.scheme() == QLatin1String(kScheme)) {
      if (url.host() != QLatin1String("link")) return true;
      const QUrlQuery query(url);
      const int index =
          PageIndex(QStringLiteral("d") + query.queryItemValue(QStringLiteral("d")), state_.pages);
      const QUrl link = LinkUrl(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded));
      if (index >= 0 && IsLinkScheme(link.scheme())) Follow(index, link);
      return false;
    }
    // Followed without our script (an article's own script set the location): the
    // dictionary is not known, so the first one's is taken.
    if (IsLinkScheme(url.scheme()) && !state_.pages.empty()) {
      Follow(0, LinkUrl(url.toString(QUrl::FullyEncoded)));
    }
    return url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data");
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  void Follow(int index, const QUrl& link) {
    const int source = state_.pages[static_cast<std::size_t>(index)].source;
    const ui::TLinkHandler handler = state_.links;
    if (!handler) return;
    // After the engine's call returns: the handler may well show another word here.
    QMetaObject::invokeMethod(
        this, [handler, source, link] { handler(source, link); }, Qt::QueuedConnection);
  }

  TState& state_;
};

// The widget the program places; it owns the engine's objects and takes them down in the
// order the engine needs (the page before its profile).
class TFrame : public QWidget {
 public:
  TFrame(QWidget* parent, ui::TResourceLoader resources, ui::TLinkHandler links) : QWidget(parent) {
    state_.resources = std::move(resources);
    state_.links = std::move(links);
    // A profile of its own that keeps nothing: no disk cache, no cookies or storage on disk,
    // no spell checking (whose dictionaries would be fetched).
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    profile_->setUrlRequestInterceptor(new TInterceptor(profile_));
    profile_->installUrlSchemeHandler(kScheme, new TSchemeHandler(state_, profile_));
    QWebEngineSettings* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    view_ = new QWebEngineView(this);
    page_ = new TPage(profile_, state_, view_);
    view_->setPage(page_);
    // Also when an article takes the whole view elsewhere: the next pages bring the frame back.
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
      loading_ = true;
      current_ = false;
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { Loaded(ok); });
    // Content that grows changes the contents' size; a new word's articles, when all are in,
    // the title (which a shorter page does not).
    connect(page_, &QWebEnginePage::contentsSizeChanged, this, &TFrame::Measure);
    connect(page_, &QWebEnginePage::titleChanged, this, &TFrame::Measure);
    // The engine puts its drawing widget into the view later: wheel turns over any of them
    // go to the page the frame is part of.
    view_->installEventFilter(this);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    Paint();
  }

  ~TFrame() override {
    delete view_;  // and its page, before the profile
    delete profile_;
  }

  QWebEngineView* View() const { return view_; }
  void SetPages(const std::vector<ui::TArticlePage>& pages) {
    state_.pages = pages;
    ++state_.generation;
    if (current_) {
      page_->runJavaScript(ShowCall(state_));
    } else if (!loading_) {
      Load();
    }
  }
  void SetDark(bool dark) {
    if (dark == state_.dark) return;
    state_.dark = dark;
    Paint();
    // The frame's colours are in its document: the next pages come with a new one.
    current_ = false;
    if (!state_.pages.empty() && !loading_) Load();
  }
  void SetZoom(double factor) { page_->setZoomFactor(std::clamp(factor, 0.25, 5.0)); }
  void OnLayout(ui::TFrameLayout changed) {
    layout_ = std::move(changed);
    Measure();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::Wheel && parentWidget() != nullptr) {
      QCoreApplication::sendEvent(parentWidget(), event);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // The document's height and its bars' places, in the view's pixels.
  void Measure() {
    if (!layout_ || !current_) return;
    QPointer<TFrame> self(this);
    page_->runJavaScript(
        QStringLiteral("(function(){var r=[document.body.getBoundingClientRect().height];"
                       "var d=document.getElementsByTagName('details');"
                       "for(var i=0;i<d.length;++i)"
                       "r.push([+d[i].dataset.s,d[i].getBoundingClientRect().top+scrollY]);"
                       "return r;})()"),
        [self](const QVariant& result) {
          if (!self || !self->layout_) return;
          const QVariantList list = result.toList();
          if (list.isEmpty()) return;
          const double zoom = self->page_->zoomFactor();
          std::vector<std::pair<int, int>> bars;
          for (qsizetype i = 1; i < list.size(); ++i) {
            const QVariantList bar = list[i].toList();
            if (bar.size() != 2) continue;
            bars.emplace_back(bar[0].toInt(), static_cast<int>(bar[1].toDouble() * zoom));
          }
          const int height = static_cast<int>(std::ceil(list[0].toDouble() * zoom));
          if (height == self->height_ && bars == self->bars_) return;
          self->height_ = height;
          self->bars_ = bars;
          self->layout_(height, bars);
        });
  }

  // The frame document is made from the state when the engine asks for it; pages or colours
  // that changed while it was on its way are sent after it.
  void Loaded(bool ok) {
    loading_ = false;
    const bool ours = ok && page_->url().host() == QLatin1String("frame");
    if (ours && state_.served.dark != state_.dark) return Load();
    current_ = ours;
    if (ours && state_.served.generation != state_.generation) {
      page_->runJavaScript(ShowCall(state_));
    }
    Measure();
  }
  void Load() {
    loading_ = true;
    current_ = false;
    page_->load(QUrl(QStringLiteral("qinghe-res://frame/")));
  }

  // Before a document arrives, and between documents: no white flash in dark mode.
  void Paint() { page_->setBackgroundColor(state_.dark ? QColor(0x1f, 0x1f, 0x1f) : Qt::white); }

  TState state_;
  ui::TFrameLayout layout_;
  int height_ = -1;
  std::vector<std::pair<int, int>> bars_;
  // The frame document in the view is ours, loaded, and in the colours of the state; a load
  // of one is under way.
  bool current_ = false;
  bool loading_ = false;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* view_ = nullptr;
  TPage* page_ = nullptr;
};

class TWebArticleView : public ui::TArticleView {
 public:
  explicit TWebArticleView(TFrame* frame) : frame_(frame) {}
  ~TWebArticleView() override { delete frame_.data(); }
  QWidget* Widget() override { return frame_.data(); }
  void SetPages(const std::vector<ui::TArticlePage>& pages) override {
    if (frame_) frame_->SetPages(pages);
  }
  void SetDark(bool dark) override {
    if (frame_) frame_->SetDark(dark);
  }
  void SetZoom(double factor) override {
    if (frame_) frame_->SetZoom(factor);
  }
  void OnLayout(ui::TFrameLayout changed) override {
    if (frame_) frame_->OnLayout(std::move(changed));
  }

 private:
  QPointer<TFrame> frame_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ui::TArticleView* qinghe_article_view_v2(
    QWidget* parent, ui::TResourceLoader* resources, ui::TLinkHandler* links, char* error,
    unsigned long errorSize) {
  try {
    RegisterSchemes();
    // Chromium draws in software here (the loader turns its GPU off), so the view only has to
    // put finished pictures on screen: Qt Quick's software renderer does that without OpenGL,
    // which a late start cannot share with the engine and which remote or virtual displays
    // may lack.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
      QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }
    return new TWebArticleView(new TFrame(parent, std::move(*resources), std::move(*links)));
  } catch (const std::exception& e) {
    if (errorSize > 0) {
      std::strncpy(error, e.what(), errorSize - 1);
      error[errorSize - 1] = '\0';
    }
    return nullptr;
  }
}
