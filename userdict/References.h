#pragma once

// Character references: read in text taken from markup (an XML attribute, an HTML href), and
// written for text put into markup.

#include <string>
#include <string_view>

namespace userdict {

// text with &lt; &gt; &amp; &quot; &apos; (any case) and numeric references (&#233; &#xE9;)
// resolved, the code points written in UTF-8. A reference that names no character is kept as
// written.
std::string ResolveReferences(std::string_view text);

// What EscapeText writes besides "&", "<" and ">".
struct TEscaping {
  bool quotes = false;      // '"' as &quot;, for a value inside double quotes
  bool lineBreaks = false;  // "\n" as <br>, "\r" dropped: a plain text's lines
};

// text with "&", "<" and ">" written as character references, for text or an attribute's value
// in HTML. Only bytes below 0x40 change: never part of a longer UTF-8 character nor the second
// byte of a GBK one, so text in either encoding passes.
std::string EscapeText(std::string_view text, TEscaping escaping = {});

}  // namespace userdict
