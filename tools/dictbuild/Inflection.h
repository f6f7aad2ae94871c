#pragma once

// The regular inflections of an English word, and the words a translation says it is a form of.

#include <string>
#include <string_view>
#include <vector>

namespace enci {

// Which inflection of base a word is when spelt the regular way, 0 for none: 's' (s/es),
// 'd' (ed/d), 'i' (ing), 'r' (er/est); with y to i, a silent e dropped, and a final
// consonant doubled only where base's last syllable is stressed (occurred, gossiped,
// targeted). sound is base's ARPAbet, empty when unknown: then a base of more than one
// syllable may double or not.
char RegularInflection(std::string_view form, std::string_view base, std::string_view sound);

// Whether form is base with an ending whose final consonant the stress of base's last
// syllable doubles, left single (occuring of occur; not benefited of benefit).
bool MissesDoubling(std::string_view form, std::string_view base, std::string_view sound);

// The words a translation says it is a form of: "( feint的名词复数 )", "(thy 的比较级)".
std::vector<std::string> FormNoteBases(std::string_view translation);

}  // namespace enci
