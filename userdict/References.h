#pragma once

// Character references in text taken from markup (an XML attribute, an HTML href).

#include <string>
#include <string_view>

namespace userdict {

// text with &lt; &gt; &amp; &quot; &apos; (any case) and numeric references (&#233; &#xE9;)
// resolved, the code points written in UTF-8. A reference that names no character is kept as
// written.
std::string ResolveReferences(std::string_view text);

}  // namespace userdict
