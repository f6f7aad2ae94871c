#pragma once

// The file dialogs of the platform behind ui::IFileChooser.

#include "ui/Ports.h"

namespace ui {

class TQtFileChooser : public IFileChooser {
 public:
  QStringList OpenFiles(QWidget* parent, const QString& title, const QString& filter) override;
  QString Folder(QWidget* parent, const QString& title) override;
};

}  // namespace ui
