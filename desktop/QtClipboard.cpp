/*
 * Puts HTML with a plain-text alternative on the system clipboard, and reads an image back; an
 * empty QImage means the clipboard holds none.
 */
#include "desktop/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ui {

void TQtClipboard::SetContent(const QString& html, const QString& text) {
  auto* data = new QMimeData;
  data->setHtml(html);
  data->setText(text);
  QGuiApplication::clipboard()->setMimeData(data);
}

QImage TQtClipboard::Image() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
}

}  // namespace ui
