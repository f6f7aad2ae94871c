#include "app/SuggestionList.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace app {

TSuggestionList::TSuggestionList(QWidget* window, QLineEdit* box,
                                 std::function<void(const QString&)> pick)
    : QFrame(window), box_(box), pick_(std::move(pick)) {
  setObjectName(QStringLiteral("SuggestionList"));
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  header_ = new QLabel(QStringLiteral("您要找的是不是："), this);
  list_ = new QListWidget(this);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(header_);
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Pick(list_->row(item)); });
  // Typing on closes it; the text it was opened for (set by the search that found nothing,
  // which runs first) keeps it.
  connect(box_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text != offeredFor_) hide();
  });
  box_->installEventFilter(this);
  hide();
}

void TSuggestionList::Offer(const QStringList& words) {
  list_->clear();
  if (words.isEmpty()) {
    hide();
    return;
  }
  list_->addItems(words);
  list_->setCurrentRow(0);
  offeredFor_ = box_->text();
  const int rowHeight = std::max(list_->sizeHintForRow(0), 1);
  list_->setFixedHeight(rowHeight * static_cast<int>(words.size()) + 2 * list_->frameWidth());
  const int width = std::max(box_->width(), list_->sizeHintForColumn(0) + 12);
  const QPoint under = box_->mapTo(parentWidget(), QPoint(0, box_->height()));
  resize(width, sizeHint().height());
  move(under);
  raise();
  show();
}

QStringList TSuggestionList::Words() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
  return isVisible() ? out : QStringList();
}

int TSuggestionList::CurrentRow() const { return list_->currentRow(); }

bool TSuggestionList::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box_ || event->type() != QEvent::KeyPress || !isVisible()) {
    return QFrame::eventFilter(watched, event);
  }
  const int key = static_cast<QKeyEvent*>(event)->key();
  const int rows = list_->count();
  switch (key) {
    case Qt::Key_Down:
      list_->setCurrentRow((list_->currentRow() + 1) % rows);
      return true;
    case Qt::Key_Up:
      list_->setCurrentRow((list_->currentRow() + rows - 1) % rows);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Pick(list_->currentRow());
      return true;
    case Qt::Key_Escape:
      hide();
      return true;
    default:
      return QFrame::eventFilter(watched, event);
  }
}

void TSuggestionList::Pick(int row) {
  if (row < 0 || row >= list_->count()) return;
  const QString word = list_->item(row)->text();
  hide();
  pick_(word);
}

}  // namespace app
