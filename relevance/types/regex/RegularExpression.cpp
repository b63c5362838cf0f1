// Regular expressions: the relations with strings, the escape, and the cached compiling of the
// expression phrases.
#include "relevance/types/regex/RegularExpression.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstring>
#include <utility>

namespace {

// The characters that "regex escape" quotes.
constexpr char specialCharacters[] = ".[]{}()\\*+?|^$,-";

// A string's text as the platform sees it.
class Subject {
public:
    // The text is converted once and kept, so the pointers given to RegExec stay valid while the
    // Subject lives. Match offsets count converted bytes, so callers compare them with this Size
    // and not with the original text's length.
    explicit Subject(const inspector_string& text) : converted(RegexText(text.Text())) {}

    const char* Begin() const { return reinterpret_cast<const char*>(converted.begin()); }
    const char* End() const { return Begin() + Size(); }
    std::size_t Size() const { return converted.SizeInUnits(); }

private:
    AutoNullTerminated<IANANamedTextEncoding> converted;
};

// The first match of the expression in the subject, if there is one.
bool FirstMatch(const Subject& subject, const regular_expression& expression, regmatch_t& record) {
    // One record is enough for the whole match; callers read it only after a true result.
    return RegExec(expression.Compiled(), subject.Begin(), 0, 1, &record);
}

std::string BytesOf(const inspector_string& text) {
    const ConstData bytes = text.Bytes();
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

} // namespace

bool Contains(const inspector_string& text, const regular_expression& expression) {
    const Subject subject(text);
    // With no records requested, the platform only has to say whether a match exists.
    return RegExec(expression.Compiled(), subject.Begin(), 0, 0, nullptr);
}

bool StartsWith(const inspector_string& text, const regular_expression& expression) {
    const Subject subject(text);
    regmatch_t record{};
    // POSIX matching reports the leftmost match, so if one starts at 0 it is the one found. For
    // "b" in "abc" rm_so is 1, and the answer is false.
    return FirstMatch(subject, expression, record) && record.rm_so == 0;
}

bool EndsWith(const inspector_string& text, const regular_expression& expression) {
    const Subject subject(text);
    const auto size = static_cast<regoff_t>(subject.Size());
    // The first match may stop short of the end, so later starts are tried. For "a" in "aba",
    // start 0 finds 0..1 and start 1 finds 2..3, which ends at size 3. Start = size is included so
    // that an empty match at the end counts.
    for (regoff_t from = 0; from <= size; ++from) {
        regmatch_t record{};
        // Past the first byte "^" must not match, or "^b" would be found at the end of "ab".
        const int flags = from == 0 ? 0 : REG_NOTBOL;
        if (!RegExec(expression.Compiled(), subject.Begin(), subject.Begin() + from, subject.End(),
                     flags, 1, &record))
            return false;
        if (record.rm_eo == size) return true;
    }
    return false;
}

bool operator==(const inspector_string& text, const regular_expression& expression) {
    const Subject subject(text);
    // Among matches starting at the same place POSIX takes the longest, so "a|ab" covers all of
    // "ab".
    regmatch_t record{};
    return FirstMatch(subject, expression, record) && record.rm_so == 0 &&
           record.rm_eo == static_cast<regoff_t>(subject.Size());
}

bool operator==(const regular_expression& expression, const inspector_string& text) {
    return text == expression;
}

bool IsSpecialRegexCharacter(unsigned char byte, const char* set) {
    // strchr also finds the set's terminator, so a zero byte has to be ruled out first.
    return byte != 0 && std::strchr(set, byte) != nullptr;
}

inspector_string internal_regex_escape(const inspector_string& text, const char* set) {
    const ConstData bytes = text.Bytes();
    std::string escaped;
    // Room for the longest result, where each byte gains a backslash.
    escaped.reserve(bytes.Size() * 2);
    bool changed = false;
    for (const std::uint8_t byte : bytes) {
        if (IsSpecialRegexCharacter(byte, set)) {
            escaped.push_back('\\');
            changed = true;
        }
        escaped.push_back(static_cast<char>(byte));
    }
    if (!changed) return text.GetInspectorString();
    return AsPlainInspectorString(ConstData(escaped));
}

inspector_string regex_escape(Of, const inspector_string& text) {
    return internal_regex_escape(text, specialCharacters);
}

regular_expression regular_expression_iterator::First(const inspector_string& text,
                                                      int compileFlags) {
    const std::string asked = BytesOf(text);
    // One compiled expression is remembered. It is reused only if both the flags and the pattern
    // bytes are the same, so alternating case sensitivity compiles each time.
    if (compiled == nullptr || compileFlags != flags || asked != pattern) {
        // Compiling precedes the updates below: if RegComp throws, the remembered expression,
        // pattern and flags still belong together.
        compiled = std::make_shared<const AutoRegex>(RegComp(text.Text(), compileFlags));
        pattern = asked;
        flags = compileFlags;
    }
    return regular_expression(compiled);
}

regular_expression regular_expression_iterator::FirstCaseSensitive(const inspector_string& text) {
    return First(text, REG_EXTENDED);
}

regular_expression regular_expression_iterator::FirstCaseInsensitive(const inspector_string& text) {
    return First(text, REG_EXTENDED | REG_ICASE);
}

regular_expression regular_expression_iterator::Next(const inspector_string&) {
    // A phrase yields a single expression, so there is never a second.
    throw NoSuchObject();
}
