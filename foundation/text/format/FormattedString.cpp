// Rendering a run of formatted segments into one string.
#include "foundation/text/format/FormattedString.h"

AutoUString<UTF8> MakeUString(FormattedStringIterator first, const FormattedStringIterator& last) {
    AutoUString<UTF8> result;
    for (; !(first == last) && !first.AtEnd(); ++first)
        result += first.Value();
    return result;
}
