#include "ui/DataGrid.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "store/GbkChars.h"
#include "ui/FlatScrollBars.h"
#include "ui/Gbk.h"

namespace ui {

std::string_view WholeCharacters(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); i += gbk::CharLen(value, i)) {
    if (i + 1 == value.size() && gbk::IsLeadByte(static_cast<unsigned char>(value[i]))) {
      return value.substr(0, i);
    }
  }
  return value;
}

void TClientDataSet::Rebuild(std::vector<TFieldDef> fields,
                             std::vector<std::vector<std::string>> rows) {
  std::vector<std::string> values;
  values.reserve(rows.size() * fields.size());
  for (auto& row : rows) {
    if (row.size() != fields.size()) throw std::invalid_argument("row does not match the fields");
    for (auto& value : row) values.push_back(std::move(value));
  }
  RebuildFlat(std::move(fields), std::move(values));
}

void TClientDataSet::RebuildFlat(std::vector<TFieldDef> fields, std::vector<std::string> values,
                                 std::vector<TMarked> marked, TRowsToCome rest) {
  if (fields.empty() ? !values.empty() : values.size() % fields.size() != 0) {
    throw std::invalid_argument("values do not fill whole rows");
  }
  if (!marked.empty() && (fields.empty() || marked.size() > values.size() / fields.size())) {
    throw std::invalid_argument("more marked rows than rows");
  }
  // Cut in place: ten thousand rows cost no allocation per row.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t width = fields[i % fields.size()].size;
    if (values[i].size() > width) values[i].resize(width);
  }
  const std::size_t records =
      fields.empty() ? 0 : values.size() / fields.size() + (rest.read ? rest.rows : 0);
  beginResetModel();
  fields_ = std::move(fields);
  values_ = std::move(values);
  rest_ = records > values_.size() / std::max<std::size_t>(fields_.size(), 1) ? std::move(rest.read)
                                                                              : nullptr;
  marked_ = std::move(marked);
  recordCount_ = records;
  recNo_ = -1;
  endResetModel();
  First();
}

void TClientDataSet::ReadRest() const {
  if (!rest_) return;
  const auto read = std::move(rest_);
  rest_ = nullptr;
  const std::size_t loaded = values_.size();
  const std::size_t wanted = recordCount_ * fields_.size();
  try {
    std::vector<std::string> more = read();
    for (std::size_t i = 0; i < more.size() && loaded + i < wanted; ++i) {
      std::string& value = values_.emplace_back(std::move(more[i]));
      const std::size_t width = fields_[(loaded + i) % fields_.size()].size;
      if (value.size() > width) value.resize(width);
    }
  } catch (...) {
    // The rows keep their number whatever the read did.
    values_.resize(wanted);
    throw;
  }
  values_.resize(wanted);
}

const std::string& TClientDataSet::Value(int row, int field) const {
  if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount()) {
    throw std::out_of_range("no such row or field");
  }
  if (static_cast<std::size_t>(row + 1) * fields_.size() > values_.size()) ReadRest();
  return values_[static_cast<std::size_t>(row) * fields_.size() + static_cast<std::size_t>(field)];
}

void TClientDataSet::First() { MoveTo(0); }

void TClientDataSet::MoveTo(int row) {
  const int target = recordCount_ == 0 ? -1 : std::clamp(row, 0, RecordCount() - 1);
  if (target == recNo_) return;
  recNo_ = target;
  emit currentChanged(recNo_);
}

int TClientDataSet::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RecordCount();
}

int TClientDataSet::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FieldCount();
}

QString TClientDataSet::Mark(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < marked_.size()
             ? marked_[static_cast<std::size_t>(row)].mark
             : QString();
}

QVariant TClientDataSet::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool own =
      index.column() == FieldCount() - 1 && static_cast<std::size_t>(index.row()) < marked_.size();
  const TMarked* marked = own ? &marked_[static_cast<std::size_t>(index.row())] : nullptr;
  if (role == kMarkRole) return marked != nullptr ? marked->mark : QString();
  // A screen reader says the mark too; without one it reads the shown text.
  if (role == Qt::AccessibleTextRole && marked != nullptr) {
    return marked->text.trimmed() + QStringLiteral("，") + marked->mark;
  }
  if (role != Qt::DisplayRole) return {};
  if (marked != nullptr) return marked->text;
  return FromGbk(WholeCharacters(Value(index.row(), index.column())));
}

namespace {

// A row's mark drawn right-aligned and dimmed; the word gives way to it.
class TMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QString mark = index.data(TClientDataSet::kMarkRole).toString();
    if (mark.isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    // Laid out once per mark: a row is painted on every keystroke.
    auto cached = marks_.find(mark);
    if (cached == marks_.end() || cached->font != o.font) {
      QStaticText text(mark);
      text.setTextFormat(Qt::PlainText);
      text.prepare(QTransform(), o.font);
      cached = marks_.insert(mark, {o.font, text});
    }
    const QStaticText& text = cached->text;
    const int gap = o.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    const int width = static_cast<int>(text.size().width());
    const QWidget* widget = o.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The row's background across the whole cell; the word in the room the mark leaves,
    // elided there by the style.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, widget);
    const QRect cell = o.rect;
    o.rect.setRight(std::max(cell.left(), cell.right() - width - 2 * gap));
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
    painter->save();
    const bool selected = (o.state & QStyle::State_Selected) != 0;
    painter->setPen(
        o.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->setFont(o.font);
    painter->drawStaticText(QPointF(cell.right() + 1 - gap - width,
                                    cell.top() + (cell.height() - text.size().height()) / 2),
                            text);
    painter->restore();
  }

 private:
  struct TLaidOut {
    QFont font;
    QStaticText text;
  };
  mutable QHash<QString, TLaidOut> marks_;
};

}  // namespace

QVariant TClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      section >= FieldCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return FromGbk(Field(section).name);
}

TDBGridEh::TDBGridEh(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::StyledPanel);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  setWordWrap(false);
  // Filled before the style draws it, so that a new row count repaints the scroll bar alone
  // and not the group box and window beneath it as well.
  verticalScrollBar()->setAutoFillBackground(true);
  UseFlatScrollBars(*this);
  setItemDelegate(new TMarkDelegate(this));
}

void TDBGridEh::setModel(QAbstractItemModel* model) {
  if (dataSet_ != nullptr) disconnect(dataSet_, nullptr, this, nullptr);
  QTableView::setModel(model);
  dataSet_ = qobject_cast<TClientDataSet*>(model);
  if (dataSet_ == nullptr) return;
  // The dataset's cursor drives the grid's current row and follows it back.
  connect(dataSet_, &TClientDataSet::currentChanged, this, [this](int row) {
    if (row < 0) return;
    if (currentIndex().row() == row) return;
    // The last column is the one always on show (the first, the id, is hidden).
    const int column =
        currentIndex().isValid() ? currentIndex().column() : dataSet_->FieldCount() - 1;
    selectionModel()->setCurrentIndex(
        dataSet_->index(row, column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) dataSet_->MoveTo(current.row());
          });
}

}  // namespace ui
