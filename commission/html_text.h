// Text put into an HTML page: every character that could start markup or end
// an attribute value becomes an entity, so any text, however it came, shows
// as text.
#pragma once

#include <string>

namespace kavro {

// & < > " ' as &amp; &lt; &gt; &quot; &#39;; other bytes unchanged (UTF-8
// passes through).
std::string TextoHtml(const std::string& texto);

}  // namespace kavro
