#pragma once

// Delimited text read back as the programs that import it read it.

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// Splits delimited text as Anki's importer and RFC 4180 read it: a field that starts with a
// quote runs to the closing quote, doubled quotes standing for one; CRLF ends a record.
inline QList<QStringList> ParseDelimited(const QString& text, QChar separator) {
  QList<QStringList> records;
  QStringList record;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"') && field.isEmpty()) {
      quoted = true;
    } else if (c == separator) {
      record << field;
      field.clear();
    } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      record << field;
      records << record;
      record.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  if (!field.isEmpty() || !record.isEmpty()) records << (record << field);
  return records;
}

}  // namespace testsupport
