// Parsing Content-Type field values.
#include "agent/masthead/MimeContentType.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes a parameter value from the front of `rest`: a quoted string (to its closing quote, or
// the end) or a token (to the next ';').
std::string TakeValue(std::string_view& rest) {
    rest = Trimmed(rest);
    std::string value;
    if (rest.empty() || rest.front() != '"') {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        value = Trimmed(rest.substr(0, end));
        rest.remove_prefix(end);
        return value;
    }
    std::size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value += rest[i];
    }
    rest.remove_prefix(std::min(i + 1, rest.size()));
    return value;
}

} // namespace

MimeContentType MimeContentType::Parse(std::string_view value) {
    MimeContentType result;
    const std::size_t typeEnd = std::min(value.find(';'), value.size());
    const std::string full = Lower(Trimmed(value.substr(0, typeEnd)));
    const std::size_t slash = full.find('/');
    if (slash != std::string::npos) {
        result.type = Trimmed(std::string_view(full).substr(0, slash));
        result.subtype = Trimmed(std::string_view(full).substr(slash + 1));
    }
    std::string_view rest = value.substr(typeEnd);
    while (!rest.empty()) {
        rest.remove_prefix(1); // the ';'
        const std::size_t nameEnd = std::min(rest.find_first_of("=;"), rest.size());
        const std::string name = Lower(Trimmed(rest.substr(0, nameEnd)));
        rest.remove_prefix(nameEnd);
        if (rest.empty() || rest.front() == ';') continue;
        rest.remove_prefix(1); // the '='
        std::string parameter = TakeValue(rest);
        if (name == "boundary") result.boundary = std::move(parameter);
        if (name == "type") result.typeParameter = std::move(parameter);
        // Whatever follows a quoted string up to the next ';' is not part of the value.
        rest.remove_prefix(std::min(rest.find(';'), rest.size()));
    }
    return result;
}

void ContentTypeMaker::Receive(ConstData bytes) {
    const std::size_t taken = std::min<std::size_t>(capacity - text_.size(), bytes.Size());
    text_.append(reinterpret_cast<const char*>(bytes.begin()), taken);
}

void ContentTypeMaker::ReceiveEnd() {
    if (!target_) throw StreamTargetNotSet();
    *target_ = MimeContentType::Parse(text_);
}
