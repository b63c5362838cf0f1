// The pages the user interfaces show (offer descriptions) with the relevance embedded in them
// worked out. This first form evaluates nothing: a page is shown as it was written.
#pragma once

#include <string>
#include <string_view>

// The HTML page (UTF-8) with the results of the relevance expressions embedded in its escaped
// relevance processing instructions put in. So far the page comes back unchanged.
std::string PreprocessHTMLEscapedRelevance(std::string_view html);
