// Test-only: draws lines of text into a PNG with QPainter and prints every word's box as JSON
// ({"size": [W, H], "words": [{"text", "x", "y", "w", "h", "line"}]}), for the pointer's look-up
// over a real image viewer. usage: qinghe_e2e_text_picture OUT.png FAMILY PIXELS INK GROUND LINE...

#include "tests/support/TextPicture.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 7) {
    std::fputs("usage: qinghe_e2e_text_picture OUT.png FAMILY PIXELS INK GROUND LINE...\n", stderr);
    return 2;
  }
  const testpicture::TDrawn drawn =
      testpicture::DrawLines(args.mid(6), testpicture::PixelFont(args[2], args[3].toInt()),
                             QColor(args[4]), QColor(args[5]));
  if (!drawn.image.save(args[1], "PNG")) return 1;
  QJsonArray words;
  for (const auto& word : drawn.words) {
    words.append(QJsonObject{{"text", word.text},
                             {"x", word.box.x()},
                             {"y", word.box.y()},
                             {"w", word.box.width()},
                             {"h", word.box.height()},
                             {"line", word.line}});
  }
  const QJsonObject all{{"size", QJsonArray{drawn.image.width(), drawn.image.height()}},
                        {"words", words}};
  std::fputs(QJsonDocument(all).toJson(QJsonDocument::Compact).constData(), stdout);
  return 0;
}
