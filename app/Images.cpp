/*
 * Finds tool images by theme name, falls back to the program's own SVG drawings, and paints the
 * application icon at run time. OwnImage searches the installed icons folder, when one exists,
 * before the copies built into the program's resources.
 */
#include "app/Images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace app {

namespace {

QImage Blank(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Where our own drawings are: the installed data folder's icons/ (PREFIX/share/qinghe-dict
// beside PREFIX/lib/qinghe-dict/qinghe-dict), then the copies built into the program, which a
// dist/ folder or a build runs with.
QStringList OwnImageFolders() {
  QStringList folders;
  // applicationDirPath needs the application object; without one, only the built-in copies are
  // searched.
  if (QCoreApplication::instance() != nullptr) {
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../../share/qinghe-dict/icons"));
    if (QFileInfo(installed).isDir()) folders << installed;
  }
  folders << QStringLiteral(":/icons");
  return folders;
}

QIcon OwnImage(const QString& name) {
  for (const QString& folder : OwnImageFolders()) {
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".svg");
    // The first folder holding name.svg wins; when no folder has it, the icon is null.
    if (QFileInfo::exists(file)) return QIcon(file);
  }
  return {};
}

}  // namespace

QIcon ToolImage(const QString& name) { return QIcon::fromTheme(name, OwnImage(name)); }

QIcon CopyImage() { return ToolImage(QStringLiteral("edit-copy")); }

QIcon SpeakerImage() { return ToolImage(QStringLiteral("audio-volume-high")); }

QIcon BackImage() { return ToolImage(QStringLiteral("go-previous")); }

QIcon ForwardImage() { return ToolImage(QStringLiteral("go-next")); }

QIcon StarImage(bool saved) {
  return ToolImage(saved ? QStringLiteral("starred") : QStringLiteral("non-starred"));
}

QIcon SelectionImage() { return ToolImage(QStringLiteral("qinghe-dict-selection")); }

QIcon ApplicationIcon() {
  QIcon icon;
  // Three painted sizes of a green rounded square. The corner radius is a sixth of the size and
  // the character three quarters of it, e.g. 8 and 36 pixels at size 48.
  for (const int size : {16, 32, 48}) {
    QImage image = Blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 139, 87));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("SimSun")});
    font.setPixelSize(size * 3 / 4);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("禾"));
    // Painting ends before the image is turned into a pixmap.
    p.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace app
