/*
 * Runs full-text searches, lists their results and reports how the user's dictionaries are being
 * indexed. TFullText makes the fulltext::TLibrary on first use, hands it to the look-up, and keeps
 * its dictionary list in step with the shelf's switched-on entries. Index changes from the
 * indexing thread come back as StatusChanged on the interface thread. A search fills TFullTextList
 * with an optional note row followed by rich-text rows; choosing a row sends the look-up it makes
 * to the open callback.
 */
#include "app/FullText.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <utility>

#include "app/ShelfManager.h"
#include "fulltext/Library.h"
#include "shelf/Shelf.h"
#include "ui/Gbk.h"
#include "ui/Ports.h"

namespace app {

namespace {

// Text between marks is escaped plainly and each mark is drawn red and bold. Every mark is clamped
// to start no earlier than the last one ended and to stay inside the text: marks (2,5) and (4,8)
// on a 10-character text draw 2–5 and 5–8.
QString Marked(const lookup::TFullTextRow& row) {
  QString html;
  int at = 0;
  for (auto [begin, end] : row.marks) {
    begin = std::clamp(begin, at, static_cast<int>(row.text.size()));
    end = std::clamp(end, begin, static_cast<int>(row.text.size()));
    html += row.text.mid(at, begin - at).toHtmlEscaped();
    html += QStringLiteral("<b style=\"color:#c00000\">") +
            row.text.mid(begin, end - begin).toHtmlEscaped() + QStringLiteral("</b>");
    at = end;
  }
  html += row.text.mid(at).toHtmlEscaped();
  return html + QStringLiteral("<br><span style=\"color:#606060\">") +
         row.headword.toHtmlEscaped() + QStringLiteral(" · ") + row.dictionary.toHtmlEscaped() +
         QStringLiteral("</span>");
}

}  // namespace

QString IndexStatusText(const fulltext::TIndexStatus& status) {
  using S = fulltext::TIndexStatus::TState;
  switch (status.state) {
    case S::Indexed:
      // The unreadable count is shown only when above zero, e.g. 3 skipped gives 已建立（3 条无法读取）.
      return status.skipped == 0
                 ? QStringLiteral("已建立")
                 : QStringLiteral("已建立（%1 条无法读取）").arg(qulonglong(status.skipped));
    case S::Indexing:
      return QStringLiteral("正在建立 %1%").arg(status.percent);
    case S::Failed:
      return QStringLiteral("失败：") + QString::fromStdString(status.message);
    case S::Stopped:
      return QStringLiteral("已停止");
    // Waiting leaves the switch and reaches the 等待 at its end.
    case S::Waiting:
      break;
  }
  return QStringLiteral("等待");
}

bool ShowText(QTextEdit& view, const QString& text) {
  // The page may set a block's words apart differently (a phrase and its translation): the
  // longest start of the text that the page holds is taken.
  const QString simple = text.simplified();
  // Ever shorter starts of the simplified text are tried, two thirds each time: from 100
  // characters the lengths are 60, 40, 26, 17, 11, 7 and 4, then the search gives up. A text under
  // 4 characters is never searched. find starts at the top of the document and, with no flags,
  // ignores case.
  for (qsizetype n = std::min<qsizetype>(simple.size(), 60); n >= 4; n = n * 2 / 3) {
    const QTextCursor found = view.document()->find(simple.left(n));
    if (found.isNull()) continue;
    view.setTextCursor(found);
    view.ensureCursorVisible();
    return true;
  }
  return false;
}

TFullTextList::TFullTextList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("FullTextList"));
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Both a click and activation emit Chosen with the list row, which Result maps to a result.
  connect(this, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit Chosen(row(item)); });
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { emit Chosen(row(item)); });
}

void TFullTextList::Fill(std::vector<lookup::TFullTextRow> rows, const QString& note) {
  // clear also deletes the old rows' label widgets; first_ is reset before a note may move it to
  // 1.
  clear();
  rows_ = std::move(rows);
  first_ = 0;
  const auto add = [this](const QString& html, bool selectable) {
    auto* item = new QListWidgetItem(this);
    if (!selectable) item->setFlags(Qt::NoItemFlags);
    auto* label = new QLabel(html);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setContentsMargins(2, 2, 2, 3);
    // The row takes the clicks.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setItemWidget(item, label);
  };
  if (!note.isEmpty()) {
    add(QStringLiteral("<i style=\"color:#606060\">") + note.toHtmlEscaped().replace('\n', "<br>") +
            QStringLiteral("</i>"),
        false);
    first_ = 1;
  }
  for (const lookup::TFullTextRow& r : rows_) add(Marked(r), true);
  FitRows();
  // Current for the keys, not drawn selected: the marks stay readable.
  if (!rows_.empty()) setCurrentRow(first_, QItemSelectionModel::NoUpdate);
  scrollToTop();
}

// With a note, row 0 gives null and row 1 gives rows_[0]; a row out of range gives null.
const lookup::TFullTextRow* TFullTextList::Result(int row) const {
  const int i = row - first_;
  if (i < 0 || i >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(i)];
}

QString TFullTextList::Html(int row) const {
  const auto* label = qobject_cast<QLabel*>(itemWidget(item(row)));
  return label == nullptr ? QString() : label->text();
}

void TFullTextList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  FitRows();
}

// A row holding a widget does not size itself, so each item's hint is its label's height when
// wrapped to the viewport's width. This is redone on every resize.
void TFullTextList::FitRows() {
  const int width = viewport()->width();
  for (int i = 0; i < count(); ++i) {
    QWidget* label = itemWidget(item(i));
    if (label != nullptr) item(i)->setSizeHint(QSize(width, label->heightForWidth(width)));
  }
}

TFullText::TFullText(lookup::TLookup& look, shelf::TShelf& shelf, TPlaces places,
                     ui::IDialogs& dialogs, TFullTextList& list,
                     std::function<void(lookup::TLookedUp, const lookup::TFullTextRow&)> open)
    : look_(look),
      shelf_(shelf),
      places_(std::move(places)),
      dialogs_(dialogs),
      list_(list),
      open_(std::move(open)) {
  connect(&shelf_, &shelf::TShelf::Changed, this, &TFullText::FollowShelf);
  connect(&list_, &TFullTextList::Chosen, this, &TFullText::Open);
}

TFullText::~TFullText() {
  // The look-up is detached first, and only when it still uses this library, so it is not left
  // pointing at a destroyed one.
  if (look_.FullTextLibrary() == library_.get()) look_.UseFullText(nullptr);
  // The indexing stops (it is taken up on the next start) while this object can still be told.
  library_.reset();
}

fulltext::TLibrary& TFullText::Library() {
  if (library_ == nullptr) {
    library_ = std::make_unique<fulltext::TLibrary>(places_.dictionary, places_.cache);
    QPointer<TFullText> self(this);
    library_->Queue().OnChanged([self] {
      // On the indexing thread: told on the interface thread.
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            if (self) emit self->StatusChanged();
          },
          Qt::QueuedConnection);
    });
    look_.UseFullText(library_.get());
    // The new library gets its dictionaries, and StatusChanged goes out, before the first caller
    // uses it.
    FollowShelf();
  }
  return *library_;
}

void TFullText::Typing() {
  if (library_ != nullptr) library_->Queue().Typing();
}

void TFullText::FollowShelf() {
  if (library_ == nullptr) return;
  std::vector<std::filesystem::path> files;
  // Without a cache folder the user's dictionaries are not indexed.
  if (!places_.cache.empty()) {
    for (const shelf::TShelfItem& item : shelf_.Items()) {
      if (item.entry.enabled) files.emplace_back(item.entry.file.toStdString());
    }
  }
  // An empty list is still handed over, so switching the last dictionary off, or having no cache
  // folder, leaves the library nothing to index.
  library_->SetDictionaries(files);
  emit StatusChanged();
}

bool TFullText::Indexed(const QString& file) const {
  if (places_.cache.empty()) return false;
  for (const shelf::TShelfItem& item : shelf_.Items()) {
    if (item.entry.file == file) return item.entry.enabled;
  }
  return false;
}

QString TFullText::StatusText(const QString& file) const {
  if (!Indexed(file)) return QString();
  // A switched-on dictionary shows a default-constructed status until the library exists.
  if (library_ == nullptr) return IndexStatusText({});
  return IndexStatusText(library_->Queue().Status(file.toStdString()));
}

TIndexing TFullText::Indexing(const QString& file) const {
  // Before the library is made nothing runs; a dictionary switched off has no indexing.
  if (library_ == nullptr || !Indexed(file)) return TIndexing::Other;
  switch (library_->Queue().Status(file.toStdString()).state) {
    case fulltext::TIndexStatus::TState::Indexing:
      return TIndexing::Running;
    case fulltext::TIndexStatus::TState::Stopped:
      return TIndexing::Stopped;
    default:
      return TIndexing::Other;
  }
}

void TFullText::StopIndexing(const QString& file, bool stop) {
  if (library_ == nullptr) return;
  if (stop)
    library_->Queue().Stop(file.toStdString());
  else
    library_->Queue().Resume(file.toStdString());
}

void TFullText::Search(const QString& text) {
  // The library is made here if it does not exist yet, so the look-up has one to search.
  Library();
  lookup::TFullTextFound found = look_.FullText(text);
  if (!found.searched || found.rows.empty()) {
    // Not searched: the look-up's message alone. Searched but with no rows: the not-found line,
    // then any message on its own line.
    QString why = found.searched
                      ? QStringLiteral("没有找到含有“%1”的例句或释义").arg(text.trimmed())
                      : found.message;
    if (found.searched && !found.message.isEmpty()) why += QLatin1Char('\n') + found.message;
    dialogs_.MessageDlg(ui::ToGbk(why), ui::DialogType::Warning, ui::DialogButtons::OK);
    return;
  }
  QString note = found.message;
  if (found.more) {
    if (!note.isEmpty()) note += QLatin1Char('\n');
    // found.more means rows were left out, so the note ends with how many are shown.
    note += QStringLiteral("只列出最相关的 %1 条").arg(found.rows.size());
  }
  list_.Fill(std::move(found.rows), note);
  list_.show();
  list_.raise();
}

void TFullText::Open(int row) {
  const lookup::TFullTextRow* result = list_.Result(row);
  if (result == nullptr) return;
  // The row is copied, so what open_ gets stays valid even if the look-up refills the list and
  // frees rows_.
  const lookup::TFullTextRow chosen = *result;
  open_(look_.FullTextChosen(chosen), chosen);
}

}  // namespace app
