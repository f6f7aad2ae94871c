#include "ui/FileChooser.h"

#include <QFileDialog>

namespace ui {

QStringList TQtFileChooser::OpenFiles(QWidget* parent, const QString& title,
                                      const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString TQtFileChooser::Folder(QWidget* parent, const QString& title) {
  return QFileDialog::getExistingDirectory(parent, title);
}

}  // namespace ui
