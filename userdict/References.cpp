/*
 * Converts between character references and the text they stand for. ResolveReferences walks the
 * text once, copying bytes and replacing each reference it recognises with the code point's UTF-8
 * bytes through QString. EscapeText rewrites the markup bytes one at a time, as TEscaping asks.
 */
#include "userdict/References.h"

#include <QString>

namespace userdict {

std::string ResolveReferences(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    // Only the few bytes a reference may take are searched: a text of many "&" and no ";"
    // stays linear.
    const std::size_t semi = v.substr(i, 11).find(';');
    if (semi == std::string_view::npos) {
      out += v[i];
      continue;
    }
    // semi counts from the '&', so name is the bytes between '&' and ';', at most 9 of them:
    // "&#x1F600;" gives semi 8 and name "#x1F600".
    const std::string_view name = v.substr(i + 1, semi - 1);
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    char32_t code = 0;
    if (lower == "lt")
      code = '<';
    else if (lower == "gt")
      code = '>';
    else if (lower == "amp")
      code = '&';
    else if (lower == "quot")
      code = '"';
    else if (lower == "apos")
      code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      for (char c : name.substr(hex ? 2 : 1)) {
        int d = -1;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        // The value so far is checked before each digit is added, so a run of digits stops once it
        // passes 0x10FFFF and cannot overflow. "&#x;" has no digits, leaves code at 0 and is kept.
        if (d < 0 || code > 0x10FFFF) {
          code = 0;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
    }
    // Zero, values past Unicode's range and surrogates name no character. Only the '&' is copied,
    // and the bytes after it are then read as ordinary text.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out += v[i];
      continue;
    }
    out += QString::fromUcs4(&code, 1).toStdString();
    // This skips to the ';', and the loop's ++i steps past it.
    i += semi;
  }
  return out;
}

std::string EscapeText(std::string_view text, TEscaping escaping) {
  std::string out;
  // The extra eighth leaves room for references that are longer than the bytes they replace.
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += escaping.quotes ? "&quot;" : "\"";
        break;
      case '\n':
        out += escaping.lineBreaks ? "<br>" : "\n";
        break;
      // With lineBreaks, a "\r\n" pair becomes a single <br>.
      case '\r':
        if (!escaping.lineBreaks) out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace userdict
