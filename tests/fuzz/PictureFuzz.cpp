// The picture path without the engine: any bytes decoded as a picture (refused with a sentence
// or decoded within the bound), and any words with any boxes chosen from (a word with letters
// and no blank, or nothing; the nearest centre among those listed).

#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pointer/Picture.h"
#include "pointer/WordChoice.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& word) {
  std::fprintf(stderr, "%s: %s\n", what, word.toUtf8().constData());
  std::abort();
}

// Words from bytes: each a length, UTF-8 text, a box of four bytes and a line.
std::vector<pointer::TWord> Words(const std::uint8_t* data, std::size_t size) {
  std::vector<pointer::TWord> words;
  std::size_t at = 0;
  while (at + 6 <= size && words.size() < 64) {
    const std::size_t length = data[at] % 24;
    if (at + 6 + length > size) break;
    pointer::TWord word;
    word.text = QString::fromUtf8(reinterpret_cast<const char*>(data + at + 1),
                                  static_cast<qsizetype>(length));
    const std::uint8_t* box = data + at + 1 + length;
    word.box = QRect(box[0] * 4, box[1] * 2, box[2] % 96, box[3] % 32);
    word.line = data[at + 5 + length] % 8;
    if (length % 3 == 0) {
      for (qsizetype i = 0; i < word.text.toUcs4().size(); ++i) {
        word.symbols.push_back(
            QRect(word.box.left() + static_cast<int>(i) * 7, word.box.top(), 7, word.box.height()));
      }
    }
    words.push_back(std::move(word));
    at += 6 + length;
  }
  return words;
}

void CheckWord(const QString& word) {
  for (const QChar c : word) {
    if (c.isSpace() || c.category() == QChar::Other_Control) Fail("blank or control in", word);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication application(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    try {
      const QImage image = pointer::DecodePicture(
          QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
      if (qint64{image.width()} * image.height() > pointer::kMostPicturePixels) {
        Fail("a picture past the bound", QString());
      }
    } catch (const pointer::EPictureRefused& refused) {
      if (std::strlen(refused.what()) == 0) Fail("a refusal without a sentence", QString());
    }
    return 0;
  }
  const std::vector<pointer::TWord> words = Words(data + 1, size - 1);
  const auto exists = [](const QString& text) { return qHash(text) % 5 == 0; };
  const QPoint at(size % 1024, (size / 7) % 64);
  if (const auto chosen = pointer::ChooseWord(words, at, exists)) {
    if (chosen->word.isEmpty()) Fail("an empty word chosen", chosen->word);
    CheckWord(chosen->word);
  }
  const pointer::TPictureWords found = pointer::WordsOfPicture(words, at, exists);
  if ((found.first < 0) != found.words.isEmpty() || found.first >= found.words.size()) {
    Fail("the first word is not among them", QString::number(found.first));
  }
  for (const QString& word : found.words) CheckWord(word);
  for (const pointer::TWord& word : words) {
    CheckWord(pointer::WordInLine(word.text, word.box.width() % 30, exists));
  }
  return 0;
}
