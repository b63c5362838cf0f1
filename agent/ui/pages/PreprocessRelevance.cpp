// Pages with embedded relevance, passed through unchanged so far.
#include "agent/ui/pages/PreprocessRelevance.h"

std::string PreprocessHTMLEscapedRelevance(std::string_view html) {
    return std::string(html);
}
