/*
 * Asks the portal's Screenshot interface for an interactive, modal capture over the given window
 * and turns its Response into a TShot. A cancelled request becomes Declined; any other
 * non-success, or a uri that is no local file, becomes Failed with a reason; success reads the
 * file into memory.
 */
#include "desktop/PortalScreenshot.h"

#include <QFile>
#include <QUrl>
#include <utility>

namespace ui {

TPortalScreenshot::TPortalScreenshot(qint64 mostBytes, QDBusConnection bus, QObject* parent)
    : QObject(parent),
      mostBytes_(mostBytes),
      requests_(std::move(bus), QStringLiteral("org.freedesktop.portal.Screenshot"), this) {}

void TPortalScreenshot::Take(QWidget* window, std::function<void(const TShot&)> done) {
  requests_.Ask(
      QStringLiteral("Screenshot"), {portal::ParentWindow(window)},
      {{QStringLiteral("interactive"), true}, {QStringLiteral("modal"), true}},
      [most = mostBytes_, done = std::move(done)](unsigned code, const QVariantMap& results) {
        TShot shot;
        if (code == portal::kCancelled) {
          shot.answer = TShot::TAnswer::Declined;
        } else if (code != portal::kSuccess) {
          shot.why = results.value(QStringLiteral("error")).toString();
        } else if (const QUrl uri(results.value(QStringLiteral("uri")).toString());
                   !uri.isLocalFile()) {
          shot.why = QStringLiteral("the portal named no local file: ") + uri.toString();
        } else {
          // The picture lives in memory only: the portal's file goes at once, read or not.
          QFile file(uri.toLocalFile());
          if (file.open(QIODevice::ReadOnly)) {
            shot.picture = file.read(most);
            file.close();
          }
          // The file is removed even when it could not be opened. At most mostBytes are read, so a
          // larger picture arrives cut short, and an empty read counts as a failure.
          file.remove();
          if (shot.picture.isEmpty()) {
            shot.why = QStringLiteral("cannot read ") + uri.toLocalFile();
          } else {
            shot.answer = TShot::TAnswer::Taken;
          }
        }
        done(shot);
      });
}

}  // namespace ui
