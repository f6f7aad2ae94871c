/*
 * Builds the user dictionaries' section of the entry page and reads back the fragments its links
 * carry. PageSection writes the count line, then a bar for each dictionary linking to kFoldLink
 * plus its id and, unless that id is folded, its articles made safe by ArticleContent; the whole
 * page then becomes GBK bytes through ToGbkWithReferences. FoldTarget and SoundTarget parse those
 * fold fragments and the sound fragments ArticleContent writes.
 */
#include "shelf/ArticleSection.h"

#include <QStringEncoder>

#include "shelf/ArticleContent.h"

namespace shelf {

namespace {

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

int FoldTarget(const QString& fragment) {
  const QString prefix =
      QString::fromLatin1(kFoldLink.data(), static_cast<qsizetype>(kFoldLink.size()));
  if (!fragment.startsWith(prefix)) return 0;
  bool ok = false;
  const int id = fragment.mid(prefix.size()).toInt(&ok);
  // Trailing text or a non-positive number gives 0: "qinghe:fold:12" gives 12, "qinghe:fold:12x"
  // and "qinghe:fold:0" give 0.
  return ok && id > 0 ? id : 0;
}

std::optional<TSoundTarget> SoundTarget(const QString& fragment) {
  const QString prefix =
      QString::fromLatin1(kSoundLink.data(), static_cast<qsizetype>(kSoundLink.size()));
  if (!fragment.startsWith(prefix)) return std::nullopt;
  const qsizetype slash = fragment.indexOf(QLatin1Char('/'), prefix.size());
  bool ok = false;
  const int id = fragment.mid(prefix.size(), slash - prefix.size()).toInt(&ok);
  // For "qinghe:sound:3/a.wav" the slash is at 14, the id "3" and the name "a.wav"; no slash, a
  // bad id or nothing after the slash names no recording.
  if (slash < 0 || !ok || id <= 0 || slash + 1 == fragment.size()) return std::nullopt;
  return TSoundTarget{id, fragment.mid(slash + 1)};
}

std::string ToGbkWithReferences(const QString& text) {
  QStringEncoder encoder("GBK");
  QByteArray whole = encoder.encode(text);
  // The fast path: text GBK can hold whole is encoded in one call.
  if (!encoder.hasError()) return whole.toStdString();
  // Character by character, only for text that needs it, through one encoder that writes a
  // NUL for what GBK lacks (its error flag, once set, stays set): ASCII as it is, the rest
  // encoded one at a time.
  QStringEncoder single("GBK", QStringConverter::Flag::ConvertInvalidToNull);
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()) + 16);
  for (qsizetype i = 0; i < text.size();) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A high surrogate takes its low half along, so a pair is encoded and referenced as one code
    // point.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QStringView one = QStringView(text).mid(i, n);
    const QByteArray bytes = single.encode(one);
    // A NUL or nothing back marks a character GBK lacks, e.g. U+1F600 written as "&#128512;".
    if (bytes.isEmpty() || bytes.contains('\0')) {
      const char32_t code = n == 2 ? QChar::surrogateToUcs4(one[0], one[1]) : one[0].unicode();
      out += "&#" + std::to_string(static_cast<unsigned>(code)) + ";";
    } else {
      out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    i += n;
  }
  return out;
}

QString OurLinks(const QString& html, int id) {
  return QString::fromStdString(ArticleContent(html.toStdString(), id));
}

std::string PageSection(int count, const std::vector<TFound>& inPage, const std::set<int>& folded) {
  if (count <= 0) return {};
  QString html =
      QStringLiteral("\r\n<div class=\"userdicts\"><p class=\"udcount\"><b>%1 部词典</b></p>")
          .arg(count);
  for (const TFound& f : inPage) {
    const bool isFolded = folded.count(f.id) != 0;
    html +=
        QStringLiteral("<hr><p class=\"udbar\"><a href=\"#%1%2\">%3 %4</a></p>")
            .arg(QString::fromLatin1(kFoldLink.data(), static_cast<qsizetype>(kFoldLink.size())))
            .arg(f.id)
            .arg(isFolded ? QStringLiteral("▶") : QStringLiteral("▼"), Escaped(f.title));
    // A folded dictionary shows only its bar, with ▶ instead of ▼.
    if (isFolded) continue;
    html += QStringLiteral("<div class=\"udarticle\">");
    for (const userdict::TArticle& a : f.articles) {
      // Headwords are shown only when one dictionary gives several articles.
      if (f.articles.size() > 1) {
        html += QStringLiteral("<p class=\"udword\"><b>") +
                Escaped(QString::fromStdString(a.headword)) + QStringLiteral("</b></p>");
      }
      html += OurLinks(QString::fromStdString(a.html), f.id);
    }
    html += QStringLiteral("</div>");
  }
  html += QStringLiteral("</div>");
  return ToGbkWithReferences(html);
}

std::string PendingSection() {
  return ToGbkWithReferences(QStringLiteral(
      "\r\n<div class=\"userdicts\"><p class=\"udcount\">正在读取词典的文章…</p></div>"));
}

}  // namespace shelf
