#include "tools/dictbuild/Inflection.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "tools/dictbuild/LineKinds.h"
#include "tools/dictbuild/Text.h"

namespace enci {

char RegularInflection(std::string_view form, std::string_view base, std::string_view sound) {
  const auto n = base.size();
  if (n < 2 || form.size() < n || form.substr(0, n - 2) != base.substr(0, n - 2)) return 0;
  auto vowel = [](char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; };
  const char last = base[n - 1];
  const char before = base[n - 2];
  const bool consonantY = last == 'y' && !vowel(before);
  const bool silentE = last == 'e' && before != 'e' && before != 'o' && before != 'y';
  // One vowel letter before one final consonant: the consonant may double.
  const bool cvc =
      !vowel(last) && last != 'w' && last != 'x' && last != 'y' && vowel(before) &&
      (n == 2 || !vowel(base[n - 3]) || (base[n - 3] == 'u' && n > 3 && base[n - 4] == 'q'));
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
    if (vowel(base[i]) && (i == 0 || !vowel(base[i - 1]))) ++letterGroups;
  }
  // Whether the doubled consonant is wanted (1), wrong (-1), or either (0): by the stress of
  // the last syllable; a final l doubles either way (travelled, traveled).
  int doubling = 0;
  if (cvc) {
    if (sound.empty() ? letterGroups == 1 : vowels == 1 || stress == '1') {
      doubling = 1;
    } else if (!sound.empty() && stress == '0' && last != 'l') {
      doubling = -1;
    }
  }
  const std::string b(base);
  const std::string stem = b.substr(0, n - 1);
  // er and est go on words of one syllable, or of two ending as happy, gentle, narrow,
  // clever; longer ones take more and most (processer is no comparative).
  const bool fewSyllables = (sound.empty() ? letterGroups : vowels) == 1 || EndsWith(b, "y") ||
                            EndsWith(b, "le") || EndsWith(b, "ow") || EndsWith(b, "er");
  std::vector<std::pair<char, std::string>> forms;
  // Plural and third person: potatoes, but radios.
  if (consonantY) {
    forms.emplace_back('s', stem + "ies");
  } else if (EndsWith(b, "s") || EndsWith(b, "x") || EndsWith(b, "z") || EndsWith(b, "ch") ||
             EndsWith(b, "sh") || (last == 'o' && !vowel(before))) {
    forms.emplace_back('s', b + "es");
  } else {
    forms.emplace_back('s', b + "s");
  }
  // Greek plurals (psychoses) and f to v (lives, leaves) beside the rest.
  if (EndsWith(b, "sis") || EndsWith(b, "xis")) forms.emplace_back('s', b.substr(0, n - 2) + "es");
  if (last == 'f') forms.emplace_back('s', stem + "ves");
  if (EndsWith(b, "fe")) forms.emplace_back('s', b.substr(0, n - 2) + "ves");
  // Past, -ing, comparative, superlative.
  for (const std::string_view end : {"ed", "ing", "er", "est"}) {
    const std::string e(end);
    const char kind = end == "ed" ? 'd' : end == "ing" ? 'i' : 'r';
    if (kind == 'r' && !fewSyllables) continue;
    if (end == "ing") {
      if (EndsWith(b, "ie")) {
        forms.emplace_back(kind, b.substr(0, n - 2) + "ying");
        continue;
      }
      if (last == 'e') {
        forms.emplace_back(kind, (silentE ? stem : b) + e);
        if (!silentE && before == 'y') forms.emplace_back(kind, stem + e);  // eyeing, eying
        continue;
      }
    } else if (last == 'e') {
      forms.emplace_back(kind, b + e.substr(1));
      continue;
    } else if (consonantY) {
      forms.emplace_back(kind, stem + "i" + e);
      // One syllable may keep its y: dryer, shyest.
      if (kind != 'd' && (sound.empty() ? letterGroups : vowels) <= 1) {
        forms.emplace_back(kind, b + e);
      }
      continue;
    }
    if (doubling >= 0 && cvc) forms.emplace_back(kind, b + last + e);
    if (doubling <= 0) forms.emplace_back(kind, b + e);
  }
  for (const auto& [kind, spelt] : forms) {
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
