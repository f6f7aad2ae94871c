#include "tools/dictbuild/Notes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace enci {
namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<ResembleGroup> ReadResemble(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // "% a, b, c", an optional lead line, then "- a: note" lines; groups part at blank lines.
  std::vector<ResembleGroup> out;
  std::string line;
  bool open = false;
  while (std::getline(in, line)) {
    // No-break spaces before examples ("副词 He is well again") are plain blanks to a reader,
    // and GBK has none.
    for (auto p = line.find("\xc2\xa0"); p != std::string::npos; p = line.find("\xc2\xa0", p)) {
      line.replace(p, 2, 1, ' ');
    }
    line = Trim(line);
    if (line.rfind("% ", 0) == 0) {
      out.emplace_back();
      open = true;
      std::stringstream ss(line.substr(2));
      std::string w;
      while (std::getline(ss, w, ',')) {
        w = Trim(w);
        if (!w.empty()) out.back().words.push_back(w);
      }
    } else if (line.empty()) {
      open = false;
    } else if (!open) {
      continue;
    } else if (line.rfind("- ", 0) == 0) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      out.back().notes.emplace_back(Trim(line.substr(2, colon - 2)), Trim(line.substr(colon + 1)));
    } else if (out.back().notes.empty()) {
      out.back().lead += line;
    }
  }
  std::erase_if(out, [](const ResembleGroup& g) { return g.words.size() < 2; });
  return out;
}

std::vector<WordRoot> ReadWordRoots(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  QJsonParseError error;
  const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(ss.str()), &error);
  if (!doc.isObject()) throw std::runtime_error("cannot read the word roots in " + file.string());
  std::vector<WordRoot> out;
  const QJsonObject all = doc.object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    WordRoot r;
    r.root = Trim(o.value("root").toString().toStdString());
    if (r.root.empty()) r.root = it.key().toStdString();
    r.kind = Trim(o.value("class").toString().toStdString());
    r.meaning = Trim(o.value("meaning").toString().toStdString());
    r.origin = Trim(o.value("origin").toString().toStdString());
    for (const auto& e : o.value("example").toArray()) {
      const std::string w = Trim(e.toString().toStdString());
      if (!w.empty()) r.examples.push_back(w);
    }
    if (!r.examples.empty()) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace enci
