#include "tools/dictbuild/ChineseEntries.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "tools/dictbuild/EntryMarkup.h"
#include "tools/dictbuild/HeadwordOrder.h"
#include "tools/dictbuild/Text.h"

namespace enci {
namespace {

class ChineseBuilder {
 public:
  ChineseBuilder(const SourceData& data, Counts& counts) : data_(data), counts_(counts) {
    for (std::size_t i = 0; i < data_.cedict.size(); ++i) {
      groups_[data_.cedict[i].simplified].push_back(i);
    }
    for (auto& [simp, list] : groups_) {
      // Common readings before the capitalised ones of names.
      std::stable_sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
        return Capital(data_.cedict[a].pinyin) < Capital(data_.cedict[b].pinyin);
      });
    }
  }

  const std::map<std::string, std::vector<std::size_t>>& Groups() const { return groups_; }

  // A traditional form's own row: what it is the traditional form of, then the readings
  // written that way.
  std::string TraditionalEntry(const std::string& trad, const std::vector<std::string>& simps) {
    std::string e = TraditionalLinks(simps);
    for (const auto& simp : simps) {
      for (std::size_t r : groups_.at(simp)) {
        const CedictEntry& c = data_.cedict[r];
        if (c.traditional != trad) continue;
        e += Div("phon", Span("py", Bracket(EscapeWithReferences(PinyinMarks(c.pinyin)))));
        e += Senses(c);
      }
    }
    return e;
  }

  std::string TraditionalLinks(const std::vector<std::string>& simps) {
    std::string e;
    for (const auto& simp : simps) {
      e += Div("formof", Link(simp) + " 的繁体");
      ++counts_.traditionalLinks;
    }
    return e;
  }

  std::string Entry(const std::string& simp, const std::vector<std::size_t>& readings,
                    const std::set<std::string>& usable, const std::string& english) {
    std::string e;
    for (std::size_t r : readings) {
      const CedictEntry& c = data_.cedict[r];
      std::string head = Span("py", Bracket(EscapeWithReferences(PinyinMarks(c.pinyin))));
      if (c.traditional != c.simplified) {
        if (GbkEncodable(c.traditional)) {
          head +=
              std::string(" ") + Span("fl", "繁体") + " " + Span("trad", EscapeText(c.traditional));
        } else {
          ++counts_.droppedTexts;
        }
      }
      e += Div("phon", head);
      e += Senses(c);
      e += Classifiers(c.classifiers);
      e += Refs("var", "异体", c.variants);
    }
    e += english;
    e += Phrases(simp, usable);
    return e;
  }

 private:
  static bool Capital(const std::string& pinyin) {
    return !pinyin.empty() && pinyin[0] >= 'A' && pinyin[0] <= 'Z';
  }

  // The reading's numbered senses; those GBK cannot hold are dropped.
  std::string Senses(const CedictEntry& c) {
    std::string e;
    int number = 0;
    for (const auto& sense : c.senses) {
      if (!GbkEncodable(sense)) {
        ++counts_.droppedTexts;
        continue;
      }
      e += Div("sense", Span("num", std::to_string(++number) + ".") + " " + CedictText(sense));
    }
    return e;
  }

  // 个(gè)、件(jiàn)
  std::string Classifiers(const std::vector<CedictRef>& refs) {
    std::string items;
    for (const auto& r : refs) {
      if (!GbkEncodable(r.simplified)) {
        ++counts_.droppedTexts;
        continue;
      }
      if (!items.empty()) items += "、";
      items += EscapeText(r.simplified) + "(" + EscapeWithReferences(PinyinMarks(r.pinyin)) + ")";
    }
    if (items.empty()) return {};
    return Div("cl", Span("fl", "量词") + " " + items);
  }

  std::string Refs(const char* cls, const char* label, const std::vector<CedictRef>& refs) {
    std::string items;
    for (const auto& r : refs) {
      std::string form =
          r.simplified == r.traditional ? r.simplified : r.traditional + "|" + r.simplified;
      if (!GbkEncodable(form)) {
        ++counts_.droppedTexts;
        continue;
      }
      if (!items.empty()) items += "，";
      items += EscapeText(form) + Bracket(EscapeWithReferences(PinyinMarks(r.pinyin)));
    }
    if (items.empty()) return {};
    return Div(cls, Span("fl", label) + " " + items);
  }

  std::string Phrases(const std::string& simp, const std::set<std::string>& usable) const {
    std::vector<std::string> found;
    for (auto it = usable.upper_bound(simp);
         it != usable.end() && it->compare(0, simp.size(), simp) == 0 && found.size() < 400; ++it) {
      found.push_back(*it);
    }
    if (found.empty()) return {};
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
      return a.size() < b.size();
    });
    std::string out = Div("sect", "词组");
    for (std::size_t i = 0; i < found.size() && i < kMaxPhrases; ++i) {
      const CedictEntry& c = data_.cedict[groups_.at(found[i]).front()];
      std::string line = Span("pw", EscapeText(found[i])) + " " +
                         Span("py", EscapeWithReferences(PinyinMarks(c.pinyin)));
      for (const auto& s : c.senses) {
        if (GbkEncodable(s)) {
          line.append(" ").append(Span("pd", CedictText(Shorten(s))));
          break;
        }
      }
      out += Div("phr", line);
    }
    return out;
  }

  const SourceData& data_;
  Counts& counts_;
  std::map<std::string, std::vector<std::size_t>> groups_;
};

}  // namespace

std::vector<Row> ChineseRows(const SourceData& data, const EnglishBuilder& english,
                             const std::unordered_set<std::string>& englishLower, Counts& counts) {
  std::vector<Row> rows;
  ChineseBuilder chinese(data, counts);
  std::set<std::string> usable;
  for (const auto& [simp, readings] : chinese.Groups()) {
    if (!GbkEncodable(simp) || UnsafeTitle(simp)) {
      ++counts.skippedHeadwords;
      continue;
    }
    if (AsciiOnly(simp) && englishLower.count(AsciiLower(simp))) {
      ++counts.duplicateHeadwords;
      continue;
    }
    usable.insert(simp);
  }
  // Traditional forms that differ from their simplified ones and that GBK can hold.
  std::map<std::string, std::vector<std::string>> traditional;
  for (const auto& simp : usable) {
    for (std::size_t r : chinese.Groups().at(simp)) {
      const std::string& trad = data.cedict[r].traditional;
      if (trad == simp || trad.empty() || !GbkEncodable(trad) || UnsafeTitle(trad)) continue;
      auto& list = traditional[trad];
      if (std::find(list.begin(), list.end(), simp) == list.end()) list.push_back(simp);
    }
  }
  struct Ranked {
    ChineseKey key;
    std::string gbk;
    Row row;
  };
  std::vector<Ranked> zh;
  zh.reserve(usable.size() + traditional.size());
  for (const auto& simp : usable) {
    const auto& readings = chinese.Groups().at(simp);
    std::string entry = chinese.Entry(simp, readings, usable, english.Equivalents(simp, readings));
    // A simplified headword that is also another word's traditional form leads there too.
    const auto trad = traditional.find(simp);
    if (trad != traditional.end()) entry += chinese.TraditionalLinks(trad->second);
    zh.push_back(
        {ChineseOrder(simp, {}, data.chineseCounts), ToGbk(simp), {simp, std::move(entry)}});
  }
  for (const auto& [trad, simps] : traditional) {
    if (usable.count(trad)) continue;
    zh.push_back({ChineseOrder(trad, simps, data.chineseCounts),
                  ToGbk(trad),
                  {trad, chinese.TraditionalEntry(trad, simps)}});
    ++counts.traditional;
  }
  // Of equal rank, in GBK byte order.
  std::sort(zh.begin(), zh.end(), [](const Ranked& a, const Ranked& b) {
    if (a.key < b.key) return true;
    if (b.key < a.key) return false;
    return a.gbk < b.gbk;
  });
  for (auto& r : zh) rows.push_back(std::move(r.row));
  counts.chinese = zh.size();
  return rows;
}

}  // namespace enci
