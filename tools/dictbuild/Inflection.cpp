#include "tools/dictbuild/Inflection.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "tools/dictbuild/LineKinds.h"
#include "tools/dictbuild/Text.h"

namespace enci {

namespace {

bool Vowel(char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; }

// What a base's regular forms depend on, from its letters and (when known) its sound.
struct TBaseShape {
  char last = 0, before = 0;
  bool consonantY = false;
  bool silentE = false;
  bool cvc = false;  // one vowel letter before one final consonant: the consonant may double
  // Whether the doubled consonant is wanted (1), wrong (-1), or either (0).
  int doubling = 0;
  int syllables = 0;  // by the sound, else by the groups of vowel letters
  // er and est go on it: one syllable, or two ending as happy, gentle, narrow, clever.
  bool fewSyllables = false;
};

TBaseShape ShapeOf(std::string_view base, std::string_view sound) {
  const auto n = base.size();
  TBaseShape s;
  s.last = base[n - 1];
  s.before = base[n - 2];
  s.consonantY = s.last == 'y' && !Vowel(s.before);
  s.silentE = s.last == 'e' && s.before != 'e' && s.before != 'o' && s.before != 'y';
  s.cvc = !Vowel(s.last) && s.last != 'w' && s.last != 'x' && s.last != 'y' && Vowel(s.before) &&
          (n == 2 || !Vowel(base[n - 3]) || (base[n - 3] == 'u' && n > 3 && base[n - 4] == 'q'));
  int vowels = 0;
  char stress = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (sound[i] >= '0' && sound[i] <= '2') {
      ++vowels;
      stress = sound[i];
    }
  }
  int letterGroups = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (Vowel(base[i]) && (i == 0 || !Vowel(base[i - 1]))) ++letterGroups;
  }
  // By the stress of the last syllable; a final l doubles either way (travelled, traveled).
  if (s.cvc) {
    if (sound.empty() ? letterGroups == 1 : vowels == 1 || stress == '1') {
      s.doubling = 1;
    } else if (!sound.empty() && stress == '0' && s.last != 'l') {
      s.doubling = -1;
    }
  }
  s.syllables = sound.empty() ? letterGroups : vowels;
  // Longer ones take more and most (processer is no comparative).
  s.fewSyllables = s.syllables == 1 || EndsWith(base, "y") || EndsWith(base, "le") ||
                   EndsWith(base, "ow") || EndsWith(base, "er");
  return s;
}

// Every regular form of base, with its kind.
std::vector<std::pair<char, std::string>> RegularForms(std::string_view base, const TBaseShape& s) {
  const auto n = base.size();
  const std::string b(base);
  const std::string stem = b.substr(0, n - 1);
  std::vector<std::pair<char, std::string>> forms;
  // Plural and third person: potatoes, but radios.
  if (s.consonantY) {
    forms.emplace_back('s', stem + "ies");
  } else if (EndsWith(b, "s") || EndsWith(b, "x") || EndsWith(b, "z") || EndsWith(b, "ch") ||
             EndsWith(b, "sh") || (s.last == 'o' && !Vowel(s.before))) {
    forms.emplace_back('s', b + "es");
  } else {
    forms.emplace_back('s', b + "s");
  }
  // Greek plurals (psychoses) and f to v (lives, leaves) beside the rest.
  if (EndsWith(b, "sis") || EndsWith(b, "xis")) forms.emplace_back('s', b.substr(0, n - 2) + "es");
  if (s.last == 'f') forms.emplace_back('s', stem + "ves");
  if (EndsWith(b, "fe")) forms.emplace_back('s', b.substr(0, n - 2) + "ves");
  // Past, -ing, comparative, superlative.
  for (const std::string_view end : {"ed", "ing", "er", "est"}) {
    const std::string e(end);
    const char kind = end == "ed" ? 'd' : end == "ing" ? 'i' : 'r';
    if (kind == 'r' && !s.fewSyllables) continue;
    if (end == "ing") {
      if (EndsWith(b, "ie")) {
        forms.emplace_back(kind, b.substr(0, n - 2) + "ying");
        continue;
      }
      if (s.last == 'e') {
        forms.emplace_back(kind, (s.silentE ? stem : b) + e);
        if (!s.silentE && s.before == 'y') forms.emplace_back(kind, stem + e);  // eyeing, eying
        continue;
      }
    } else if (s.last == 'e') {
      forms.emplace_back(kind, b + e.substr(1));
      continue;
    } else if (s.consonantY) {
      forms.emplace_back(kind, stem + "i" + e);
      // One syllable may keep its y: dryer, shyest.
      if (kind != 'd' && s.syllables <= 1) forms.emplace_back(kind, b + e);
      continue;
    }
    if (s.doubling >= 0 && s.cvc) forms.emplace_back(kind, b + s.last + e);
    if (s.doubling <= 0) forms.emplace_back(kind, b + e);
  }
  return forms;
}

}  // namespace

char RegularInflection(std::string_view form, std::string_view base, std::string_view sound) {
  const auto n = base.size();
  if (n < 2 || form.size() < n || form.substr(0, n - 2) != base.substr(0, n - 2)) return 0;
  for (const auto& [kind, spelt] : RegularForms(base, ShapeOf(base, sound))) {
    if (spelt == form) return kind;
  }
  return 0;
}

bool MissesDoubling(std::string_view form, std::string_view base, std::string_view sound) {
  if (base.empty() || RegularInflection(form, base, sound) != 0) return false;
  for (const std::string_view end : {"ed", "ing", "er", "est"}) {
    const std::string single = std::string(base).append(end);
    if (single != form) continue;
    const std::string doubled = std::string(base).append(1, base.back()).append(end);
    return RegularInflection(doubled, base, sound) != 0;
  }
  return false;
}

std::vector<std::string> FormNoteBases(std::string_view translation) {
  static const std::string_view kinds[] = {"复数",   "过去",   "现在分词",
                                           "比较级", "最高级", "第三人称"};
  std::vector<std::string> out;
  for (auto at = translation.find("的"); at != std::string_view::npos;
       at = translation.find("的", at + 1)) {
    // The kind within the next few characters ("的名词复数").
    const auto next = translation.substr(at, 15);
    if (std::none_of(std::begin(kinds), std::end(kinds), [next](std::string_view k) {
          return next.find(k) != std::string_view::npos;
        })) {
      continue;
    }
    std::size_t end = at;
    while (end > 0 && translation[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && ((translation[start - 1] >= 'a' && translation[start - 1] <= 'z') ||
                         (translation[start - 1] >= 'A' && translation[start - 1] <= 'Z'))) {
      --start;
    }
    if (start < end) out.push_back(AsciiLower(std::string(translation.substr(start, end - start))));
  }
  return out;
}

}  // namespace enci
