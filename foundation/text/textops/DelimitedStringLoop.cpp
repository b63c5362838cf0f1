#include "foundation/text/textops/DelimitedStringLoop.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/textops/TextTrimming.h"

void DelimitedStringLoop::StartCommon(char delimiter, std::string_view defaultText) {
    delimiter_ = delimiter;
    if (text_.empty()) text_ = std::string(defaultText);
}

std::string DelimitedStringLoop::GetStringItem() const {
    const std::string_view item = std::string_view(text_).substr(0, text_.find(delimiter_));
    return UTF8ToStd(TrimTrailingAsciiWhitespace(StdToUTF8Ref(item)));
}

bool DelimitedStringLoop::Next() {
    const std::size_t at = text_.find(delimiter_);
    if (at == std::string::npos) {
        text_.clear();
        return false;
    }
    text_ = UTF8ToStd(TrimAsciiWhitespace(StdToUTF8Ref(std::string_view(text_).substr(at + 1))));
    return !text_.empty();
}
