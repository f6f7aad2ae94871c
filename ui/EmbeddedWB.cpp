#include "ui/EmbeddedWB.h"

#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "ui/Appearance.h"
#include "ui/FlatScrollBars.h"
#include "ui/Gbk.h"
#include "ui/PageSheet.h"
#include "ui/PageZoom.h"
#include "ui/Ports.h"

namespace ui {

namespace {

// A reader who stops typing this long gets the rest of a page shown in part.
constexpr int kPauseMs = 250;

// About as many characters as the view shows at the pages' own size, with room to spare.
constexpr int kFirstScreenChars = 2500;

// The pages and their style sheet are written in GBK unless they say otherwise.
constexpr const char* kDefaultEncoding = "GBK";

QStringDecoder DecoderByName(const QByteArray& name) {
  QStringDecoder decoder(name.isEmpty() ? kDefaultEncoding : name.constData());
  return decoder.isValid() ? std::move(decoder) : QStringDecoder(kDefaultEncoding);
}

// A style sheet without a byte-order mark or @charset rule is in the encoding of the page that
// links it, as browsers read it.
QString StyleSheetText(const QByteArray& bytes, const QByteArray& pageEncoding) {
  if (auto bom = QStringDecoder::encodingForData(bytes)) {
    return QStringDecoder(*bom).decode(bytes);
  }
  static const QByteArray kCharsetRule = "@charset \"";
  if (bytes.startsWith(kCharsetRule)) {
    const qsizetype end = bytes.indexOf('"', kCharsetRule.size());
    if (end > 0) {
      QStringDecoder declared(bytes.mid(kCharsetRule.size(), end - kCharsetRule.size()));
      if (declared.isValid()) return declared.decode(bytes);
    }
  }
  return DecoderByName(pageEncoding).decode(bytes);
}

// The page's own charset when it names one (byte-order mark or meta tag, as Qt looks for it);
// otherwise GBK, where Qt alone would guess UTF-8.
QStringDecoder PageDecoder(const QByteArray& bytes) {
  const QByteArray head = bytes.left(1024).toLower();
  const qsizetype meta = head.indexOf("meta ");
  const bool declared = QStringDecoder::encodingForData(bytes).has_value() ||
                        (meta >= 0 && head.indexOf("charset=", meta) >= 0);
  if (declared) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (decoder.isValid()) return decoder;
  }
  return QStringDecoder(kDefaultEncoding);
}

// True when html has more blocks than the view shows lines at percent zoom, so that it cannot
// do without the scroll bar. Only a guess to save work: a page that needs the bar gets it
// either way.
bool SurelyLong(const QString& html, int percent) {
  constexpr int kLinesShown = 26;  // the view holds about 22 lines of text at the pages' size
  const qsizetype needed = qsizetype{kLinesShown} * 100 / std::max(percent, 10);
  qsizetype blocks = 0;
  const QChar* const end = html.constData() + html.size();
  for (const QChar* c = html.constData(); c + 2 < end; ++c) {
    if (*c != QLatin1Char('<')) continue;
    const char16_t a = c[1].toLower().unicode();
    const char16_t b = c[2].toLower().unicode();
    const bool block = (a == u'p' && !c[2].isLetterOrNumber()) || (a == u'd' && b == u'i') ||
                       (a == u'b' && b == u'r') || (a == u'l' && b == u'i') ||
                       (a == u'h' && (b == u'r' || (b >= u'1' && b <= u'6')));
    if (block && ++blocks > needed) return true;
  }
  return false;
}

// Where a page may be cut so that its first part, read alone, gives the first blocks of the
// whole page: right after the end tag of a block, outside tables, lists of definitions and
// preformatted text, once the part holds about chars characters of text or lines lines. -1:
// nowhere worth it (a short page, or one whose rest is too small to save anything).
qsizetype FirstPartEnd(const QString& html, qsizetype chars, int lines) {
  constexpr qsizetype kLeastRest = 2048;
  const qsizetype size = html.size();
  if (size < kLeastRest * 2) return -1;
  qsizetype text = 0;
  int blocks = 0;
  int enclosed = 0;  // open elements whose inside must not be cut
  const QChar* const c = html.constData();
  for (qsizetype i = 0; i < size; ++i) {
    if (c[i] != QLatin1Char('<')) {
      if (c[i] == QLatin1Char('&')) {
        // A character reference counts as the one character it stands for.
        const qsizetype semi = html.indexOf(QLatin1Char(';'), i);
        if (semi > i && semi - i < 12) i = semi;
      }
      ++text;
      continue;
    }
    if (QStringView(html).mid(i, 4) == u"<!--") {
      const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
      if (end < 0) return -1;
      i = end + 2;
      continue;
    }
    // The tag's end, past quoted attribute values that may hold ">".
    qsizetype end = i + 1;
    QChar quote;
    for (; end < size; ++end) {
      if (!quote.isNull()) {
        if (c[end] == quote) quote = QChar();
      } else if (c[end] == QLatin1Char('"') || c[end] == QLatin1Char('\'')) {
        quote = c[end];
      } else if (c[end] == QLatin1Char('>')) {
        break;
      }
    }
    if (end >= size) return -1;
    const bool closing = c[i + 1] == QLatin1Char('/');
    qsizetype n = i + (closing ? 2 : 1);
    const qsizetype nameStart = n;
    while (n < end && c[n].isLetterOrNumber()) ++n;
    const QStringView name = QStringView(html).mid(nameStart, n - nameStart);
    const auto named = [name](std::initializer_list<QStringView> names) {
      return std::any_of(names.begin(), names.end(), [name](QStringView one) {
        return name.compare(one, Qt::CaseInsensitive) == 0;
      });
    };
    i = end;
    if (named({u"table", u"pre", u"script", u"style", u"textarea", u"select", u"dl", u"title"})) {
      if (c[end - 1] == QLatin1Char('/')) continue;
      enclosed = std::max(0, enclosed + (closing ? -1 : 1));
      continue;
    }
    if (named({u"br"})) {
      ++blocks;
      continue;
    }
    if (!closing ||
        !named({u"p", u"div", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"blockquote"})) {
      continue;
    }
    ++blocks;
    if (enclosed > 0 || (text < chars && blocks < lines)) continue;
    return size - (end + 1) >= kLeastRest ? end + 1 : -1;
  }
  return -1;
}

// The dark scheme's sheet beside a style sheet: NAME.css -> NAME-dark.css.
QUrl DarkSheetOf(const QUrl& sheet) {
  QString path = sheet.path();
  if (!path.endsWith(QLatin1String(".css"))) return {};
  path.insert(path.size() - 4, QLatin1String("-dark"));
  QUrl dark = sheet;
  dark.setPath(path);
  return dark;
}

// Every length of a style sheet in points or pixels, scaled: fonts and margins grow together,
// as a browser's zoom does.
QString ScaledLengths(const QString& sheet, int percent) {
  static const QRegularExpression kLength(QStringLiteral("(\\d+(?:\\.\\d+)?)(pt|px)\\b"));
  QString out;
  qsizetype done = 0;
  for (auto it = kLength.globalMatch(sheet); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(sheet).mid(done, m.capturedStart() - done);
    const double scaled = m.captured(1).toDouble() * percent / 100.0;
    out += m.captured(2) == QLatin1String("px") ? QString::number(std::lround(scaled))
                                                : QString::number(scaled, 'f', 1);
    out += m.captured(2);
    done = m.capturedEnd();
  }
  out += QStringView(sheet).mid(done);
  return out;
}

}  // namespace

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : QTextBrowser(parent) {
  // Filled before the style draws it, so that a new page's length repaints the scroll bar
  // alone and not the group box and window beneath it as well.
  verticalScrollBar()->setAutoFillBackground(true);
  UseFlatScrollBars(*this);
  PrintOptions.Header = Gbk("w&b页码，&p/&P(&W)");
  // Web links open in the system's browser instead of replacing the entry.
  setOpenExternalLinks(true);
  // A link that is only a fragment names a headword (the page has no anchors of its own).
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment() &&
        !link.fragment().isEmpty()) {
      emit WordLinkClicked(link.fragment(QUrl::FullyDecoded));
    }
  });
  connect(&TAppearance::Shared(), &TAppearance::DarkChanged, this, &TEmbeddedWB::Restyle);
  // The document tells of a new page before laying it out.
  connect(document(), &QTextDocument::contentsChange, this, &TEmbeddedWB::KeepFirstGlyphs);
  // The rest of a page shown in part comes when the reader pauses, or reaches for it.
  completion_.setSingleShot(true);
  completion_.setInterval(kPauseMs);
  connect(&completion_, &QTimer::timeout, this, &TEmbeddedWB::CompletePage);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TEmbeddedWB::CompletePage);
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &TEmbeddedWB::CompletePage);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TEmbeddedWB::FitTrailer);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TEmbeddedWB::FitTrailer);
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &TEmbeddedWB::FitTrailer);
}

void TEmbeddedWB::SetTrailer(QWidget* trailer) {
  if (trailer_ != nullptr && trailer_ != trailer) {
    trailer_->hide();
    // The range over the page alone again, as QTextEdit sets it.
    const int page =
        static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()));
    verticalScrollBar()->setRange(0, std::max(0, page - viewport()->height()));
  }
  trailer_ = trailer;
  if (trailer_ != nullptr) {
    if (trailer_->parentWidget() != viewport()) trailer_->setParent(viewport());
    trailer_->show();
  }
  FitTrailer();
}

void TEmbeddedWB::SetTrailerHeight(int height) {
  trailerHeight_ = std::max(height, 0);
  FitTrailer();
}

void TEmbeddedWB::FitTrailer() {
  if (fitting_) return;
  fitting_ = true;
  QScrollBar* bar = verticalScrollBar();
  const int pageHeight =
      static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()));
  const bool shown = trailer_ != nullptr && !trailer_->isHidden();
  if (shown) {
    // QTextEdit sets the range to the page alone whenever the page changes.
    const int wanted = std::max(0, pageHeight + trailerHeight_ - viewport()->height());
    if (bar->maximum() != wanted) bar->setRange(0, wanted);
    trailer_->setGeometry(0, pageHeight - bar->value(), viewport()->width(), trailerHeight_);
  }
  fitting_ = false;
}

int TEmbeddedWB::TrailerTop() {
  CompletePage();
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  layout->blockBoundingRect(document()->lastBlock());
  return static_cast<int>(std::ceil(layout->documentSize().height()));
}

void TEmbeddedWB::ScrollTo(int y) {
  CompletePage();
  document()->documentLayout()->blockBoundingRect(document()->lastBlock());
  FitTrailer();
  verticalScrollBar()->setValue(y);
}

int TEmbeddedWB::LinkTop(const QString& href) {
  CompletePage();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().anchorHref() != href) continue;
      // Through the viewport, which knows the frames the block sits in.
      QTextCursor at(document());
      at.setPosition(it.fragment().position());
      return cursorRect(at).top() + verticalScrollBar()->value();
    }
  }
  return -1;
}

void TEmbeddedWB::KeepFirstGlyphs(int from) {
  if (from != 0) return;
  // Qt's layout lets go of a block's glyphs once its lines are set, and the first paint then
  // shapes the text on show a second time. The blocks of about a screenful keep theirs; they
  // are the same glyphs, kept. Smaller type shows more text.
  const double scale = 100.0 / std::max(ZoomPercent(), 10);
  const int budget = static_cast<int>(kFirstScreenChars * scale * scale);
  int chars = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && chars < budget;
       block = block.next()) {
    block.layout()->setCacheEnabled(true);
    chars += block.length();
  }
}

void TEmbeddedWB::Navigate(const std::string& fullPathGbk) { Navigate(FromGbk(fullPathGbk)); }

void TEmbeddedWB::Navigate(const QString& path) {
  const std::string fullPathGbk = ToGbk(path);
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    const QString reason =
        QFileInfo(path).isDir() ? QStringLiteral("Is a directory") : file.errorString();
    throw EPlatformError("Cannot open page \"" + fullPathGbk + "\". " + ToGbk(reason));
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw EPlatformError("Cannot read page \"" + fullPathGbk + "\". " + ToGbk(file.errorString()));
  }
  Navigate(path, bytes);
}

void TEmbeddedWB::Navigate(const QString& path, const QByteArray& bytes) {
  QStringDecoder decoder = PageDecoder(bytes);
  pageEncoding_ = decoder.name();
  const QString html = decoder.decode(bytes);
  const QUrl base = QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/'));
  if (Shows(html, base)) {
    // Typing on often finds the entry on show again. Parsing and laying out the same page
    // anew would give the same document: it is only put back as a new page starts, at its
    // top with nothing selected.
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // Still typing: the rest waits for the next pause.
    if (partial_) completion_.start();
    return;
  }
  document()->setBaseUrl(base);
  Show(html);
  hasPage_ = true;
}

bool TEmbeddedWB::Shows(const QString& html, const QUrl& base) {
  if (!hasPage_ || pageOtherResources_ || html != pageHtml_ || document()->baseUrl() != base) {
    return false;
  }
  // A style sheet changed on disk (or read in another charset) styles the page differently.
  return std::all_of(pageSheets_.cbegin(), pageSheets_.cend(), [this](const auto& sheet) {
    return LoadStyleSheet(sheet.first) == sheet.second;
  });
}

void TEmbeddedWB::Show(const QString& html, bool whole) {
  EndPartial();
  // setHtml empties the document first, which hides a shown scroll bar; a long page then gets
  // laid out at the full width and again when the bar comes back. Keeping the bar through the
  // load saves that second layout; the policy goes back at once. A page that will need the bar
  // gets it before it is laid out for the same reason, as does one shown in part.
  const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
  const qsizetype cut = whole ? -1 : FirstPartEnd(html, FirstScreenChars(), FirstScreenLines());
  const bool keepBar =
      policy == Qt::ScrollBarAsNeeded &&
      (cut >= 0 || verticalScrollBar()->isVisible() || SurelyLong(html, ZoomPercent()));
  if (keepBar) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pageSheets_.clear();
  pageOtherResources_ = false;
  const QString part = cut < 0 ? QString() : html.left(cut);
  const QString& shown = cut < 0 ? html : part;
  loadingHtml_ = &shown;
  setHtml(shown);
  loadingHtml_ = nullptr;
  pageHtml_ = html;
  if (keepBar) setVerticalScrollBarPolicy(policy);
  if (cut >= 0) {
    partial_ = true;
    completion_.start();
  }
}

void TEmbeddedWB::EndPartial() {
  completion_.stop();
  partial_ = false;
}

int TEmbeddedWB::FirstScreenLines() const {
  const QFontMetricsF metrics(document()->defaultFont());
  // A view not laid out yet counts as one of the main window's size.
  const int height = std::max(viewport()->height(), 400);
  // Every block takes a line at least; text narrower than the average takes fewer.
  return static_cast<int>(height / std::max(metrics.lineSpacing(), 1.0) * 5 / 4) + 2;
}

qsizetype TEmbeddedWB::FirstScreenChars() const {
  const QFontMetricsF metrics(document()->defaultFont());
  const int width = std::max(viewport()->width(), 400);
  const qreal perLine = width / std::max(metrics.averageCharWidth(), 1.0);
  return static_cast<qsizetype>(perLine * FirstScreenLines());
}

void TEmbeddedWB::CompletePage() {
  if (!partial_) return;
  // The part on show is the start of the whole: the reader's place and selection hold.
  const int top = verticalScrollBar()->value();
  const QTextCursor cursor = textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();
  Show(pageHtml_, true);
  if (anchor != 0 || position != 0) {
    QTextCursor again(document());
    again.setPosition(anchor);
    again.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(again);
  }
  if (top > 0) {
    document()->documentLayout()->blockBoundingRect(document()->lastBlock());
    verticalScrollBar()->setValue(top);
  }
}

void TEmbeddedWB::ShowText(const QString& text) {
  EndPartial();
  setPlainText(text);
  // Nothing for a restyle to bring back: the page shown before is gone.
  hasPage_ = false;
  pageHtml_.clear();
}

void TEmbeddedWB::Restyle() {
  // The reader's place is the line at the top of the view; a page laid out anew keeps it there.
  QScrollBar* bar = verticalScrollBar();
  const int top = hasPage_ && bar->value() > 0 ? cursorForPosition(QPoint(0, 0)).position() : 0;
  ApplyPageFont();
  if (!hasPage_) return;
  Show(pageHtml_, top != 0);
  if (top == 0) return;
  const QTextBlock block = document()->findBlock(top);
  // Laid out to the end first, so that the scroll bar has its whole range.
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  layout->blockBoundingRect(document()->lastBlock());
  qreal y = layout->blockBoundingRect(block).top();
  if (const QTextLayout* lines = block.layout()) {
    const QTextLine line = lines->lineForTextPosition(top - block.position());
    if (line.isValid()) y += line.y();
  }
  bar->setValue(static_cast<int>(std::lround(y)));
}

void TEmbeddedWB::FollowZoom(TPageZoom* zoom) {
  if (zoom_ != nullptr) disconnect(zoom_, nullptr, this, nullptr);
  zoom_ = zoom;
  if (zoom_ != nullptr) connect(zoom_, &TPageZoom::Changed, this, &TEmbeddedWB::Restyle);
  Restyle();
}

int TEmbeddedWB::ZoomPercent() const { return zoom_ != nullptr ? zoom_->Percent() : 100; }

void TEmbeddedWB::ApplyPageFont() {
  const int percent = ZoomPercent();
  // Without a page font the document has the view's own font, as QTextEdit gives it.
  QFont font = pageFont_ ? *pageFont_ : this->font();
  if (percent != 100) {
    if (font.pointSizeF() > 0) {
      font.setPointSizeF(font.pointSizeF() * percent / 100.0);
    } else {
      font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * percent / 100.0)));
    }
  }
  document()->setDefaultFont(font);
}

void TEmbeddedWB::SetPageFont(const QFont& font) {
  pageFont_ = font;
  ApplyPageFont();
}

void TEmbeddedWB::wheelEvent(QWheelEvent* event) {
  CompletePage();
  if (zoom_ == nullptr || !event->modifiers().testFlag(Qt::ControlModifier)) {
    wheelAngle_ = 0;
    QTextBrowser::wheelEvent(event);
    return;
  }
  // A notch is 120; a touchpad sends smaller turns that add up to one.
  wheelAngle_ += event->angleDelta().y();
  const int steps = wheelAngle_ / 120;
  wheelAngle_ -= steps * 120;
  if (steps != 0) zoom_->Step(steps);
  event->accept();
}

void TEmbeddedWB::changeEvent(QEvent* event) {
  QTextBrowser::changeEvent(event);
  // QTextEdit gives the document the widget's font whenever that changes.
  const bool fontChanged =
      event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange;
  if (fontChanged) ApplyPageFont();
}

void TEmbeddedWB::RequirePage() const {
  if (!hasPage_) throw EPlatformError("The view holds no page");
}

void TEmbeddedWB::ExecSelectAll() {
  RequirePage();
  CompletePage();
  selectAll();
}

void TEmbeddedWB::ExecCopy(IClipboard& clipboard) {
  RequirePage();
  CompletePage();
  const std::unique_ptr<QMimeData> copied(createMimeDataFromSelection());
  if (!copied) throw EPlatformError("The selection cannot be copied");
  clipboard.SetContent(copied->html(), copied->text());
}

void TEmbeddedWB::resizeEvent(QResizeEvent* event) {
  // A larger view may show more than the part that was laid out.
  CompletePage();
  QTextBrowser::resizeEvent(event);
  FitTrailer();
}

bool TEmbeddedWB::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      CompletePage();
      break;
    default:
      break;
  }
  return QTextBrowser::viewportEvent(event);
}

bool TEmbeddedWB::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // A pointer over the view is a reader about to scroll, select or click.
      CompletePage();
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Modifier keys may have changed while another control had the keyboard.
      sideKeys_.Reset();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
      const auto& key = *static_cast<QKeyEvent*>(event);
      if (event->type() != QEvent::ShortcutOverride) sideKeys_.Observe(key);
      // Keys move through, select and copy the whole page.
      if (event->type() == QEvent::KeyPress) CompletePage();
      if (SwallowsShortcut(MessageKindOf(key), VirtualKeyOf(key),
                           sideKeys_.StatesFor(key.modifiers()), DisableCtrlShortcuts)) {
        // Accepting the override keeps window shortcuts from firing; the key press that
        // follows is dropped here.
        event->accept();
        return true;
      }
      // The zoom keys are the view's own, so that a view in any window answers them.
      if (zoom_ != nullptr && event->type() != QEvent::KeyRelease && TPageZoom::ActionOf(key)) {
        if (event->type() == QEvent::KeyPress) zoom_->Apply(key);
        event->accept();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QTextBrowser::event(event);
}

QVariant TEmbeddedWB::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::StyleSheetResource) {
    const QVariant sheet = LoadStyleSheet(name);
    pageSheets_.append({name, sheet});
    // Styles the page being read exactly as the whole sheet, for less of Qt's matching.
    if (loadingHtml_ == nullptr || sheet.userType() != QMetaType::QString ||
        !document()->defaultStyleSheet().isEmpty()) {
      return sheet;
    }
    return SheetForPage(sheet.toString(), *loadingHtml_);
  }
  pageOtherResources_ = true;
  if (name.scheme() == QLatin1String("userres")) {
    if (!Resources) return {};
    const std::optional<QByteArray> bytes = Resources(name);
    return bytes ? QVariant(*bytes) : QVariant();
  }
  return QTextBrowser::loadResource(type, name);
}

QVariant TEmbeddedWB::SheetBytes(const QUrl& name) {
  constexpr int kSheet = QTextDocument::StyleSheetResource;
  // Every page links the same sheet: read again only when the file at its name changed.
  if (!name.isLocalFile() || !QFileInfo(name.toLocalFile()).isAbsolute() ||
      !searchPaths().isEmpty()) {
    return QTextBrowser::loadResource(kSheet, name);
  }
  const QByteArray local = QFile::encodeName(name.toLocalFile());
  struct stat now {};
  const bool exists = ::stat(local.constData(), &now) == 0 && S_ISREG(now.st_mode);
  TSheetFile& kept = sheetFiles_[name];
  if (kept.read && kept.exists == exists &&
      (!exists ||
       (kept.device == now.st_dev && kept.inode == now.st_ino && kept.size == now.st_size &&
        kept.seconds == now.st_mtim.tv_sec && kept.nanoseconds == now.st_mtim.tv_nsec))) {
    return kept.bytes;
  }
  kept = {true,
          exists,
          now.st_dev,
          now.st_ino,
          now.st_size,
          now.st_mtim.tv_sec,
          now.st_mtim.tv_nsec,
          QTextBrowser::loadResource(kSheet, name)};
  return kept.bytes;
}

QVariant TEmbeddedWB::LoadStyleSheet(const QUrl& name) {
  // The page as written names the light sheet; a folder without the dark one keeps it.
  QVariant resource;
  constexpr int kSheet = QTextDocument::StyleSheetResource;
  if (TAppearance::Shared().Dark()) resource = SheetBytes(DarkSheetOf(name));
  if (!resource.isValid()) resource = SheetBytes(name);
  if (resource.userType() != QMetaType::QByteArray) return resource;
  const QString sheet = StyleSheetText(resource.toByteArray(), pageEncoding_);
  const int percent = ZoomPercent();
  return percent == 100 ? sheet : ScaledLengths(sheet, percent);
}

}  // namespace ui
