// The regular expression wrapper: the locale of compiling and matching, the text conversion,
// compiling, matching (whole texts and ranges), the failure texts and the platform's messages.
#include "relevance/types/regex/AutoRegex.h"

#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/CharPositions.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "relevance/types/regex/PatternGrowth.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace {

// The locales of regular expressions, made once and kept for the life of the process. A
// machine without C.UTF-8 compiles every pattern under C.
locale_t NewLocale(const char* name) {
    // newlocale answers a null handle when the machine lacks the named locale. The null base asks
    // for a new locale instead of changing an existing one.
    locale_t made = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    return made != static_cast<locale_t>(nullptr) ? made : ::newlocale(LC_ALL_MASK, "C", nullptr);
}

// Both locales are made on the first call, whichever is returned. The choice is made again on each
// call, so AutoRegex stores the one used for compiling instead of asking here when it matches.
locale_t RegexLocale() {
    static const locale_t utf8 = NewLocale("C.UTF-8");
    static const locale_t plain = NewLocale("C");
    return RegexTextIsUTF8() ? utf8 : plain;
}

// Makes `locale` the calling thread's locale while it lives.
class ThreadLocaleScope {
public:
    // uselocale changes the calling thread only and returns what was in force. The destructor puts
    // that back on exceptions too, such as the RegComp_Failed thrown while a scope is alive.
    explicit ThreadLocaleScope(locale_t locale) : previous(::uselocale(locale)) {}
    ~ThreadLocaleScope() { ::uselocale(previous); }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    locale_t previous;
};

struct ErrorText {
    int code;
    const char* text;
};

// The texts follow the platform's numbers, not their meanings.
constexpr ErrorText errorTexts[] = {
    {2, "Invalid pattern."},
    {3, "Undefined collating element."},
    {4, "Invalid character class name."},
    {5, "Trailing backslash."},
    {6, "Invalid back reference."},
    {7, "Unmatched left bracket."},
    {8, "Parenthesis imbalance."},
    {9, "Unmatched {."},
    {10, "Invalid contents of { }."},
    {11, "Invalid range end."},
    {12, "Ran out of memory."},
    {13, "No preceding re for repetition op."},
    {14, "Unexpected end of expression."},
    {15, "Expression too big."},
    {17, "Empty expression."},
    {18, "Complexity too high."},
    {19, "Out of stack space."},
};

// Code 8, for example, gives "Regex Error - Parenthesis imbalance."
std::string FailureMessage(int code) {
    const UStringRef<UTF8> text = Regex_Failed::getErrorMsg(code);
    return "Regex Error - " +
           std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

AutoUString<UTF8> PlatformMessage(int code, const regex_t* expression) {
    std::vector<char> buffer(200);
    for (;;) {
        // regerror returns the size the whole message needs, terminator included, and cuts the
        // text short when the buffer is smaller. A message needing 260 bytes fails the first test,
        // grows the buffer to 260 and is fetched again in full.
        const std::size_t needed = ::regerror(code, expression, buffer.data(), buffer.size());
        if (needed <= buffer.size()) break;
        buffer.resize(needed);
    }
    // The buffer is usually longer than the message, so the text ends at the first NUL and the
    // unused bytes stay out of the conversion.
    const char* end = std::find(buffer.data(), buffer.data() + buffer.size(), '\0');
    return Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit>(buffer.data(), end));
}

void AppendBytes(std::string& bytes, UStringRef<IANANamedTextEncoding> text) {
    bytes.append(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// A substitute of one ASCII punctuation byte, which could be an operator in a pattern.
bool IsAsciiPunctuation(UStringRef<IANANamedTextEncoding> text) {
    // The range test comes first, so ispunct is asked about ASCII bytes only. A lone "?" counts; a
    // substitute of several bytes does not and is appended unquoted.
    if (text.SizeInUnits() != 1 || text.begin()[0] >= 0x80) return false;
    return std::ispunct(text.begin()[0]) != 0;
}

} // namespace

Regex_Failed::Regex_Failed(int code)
    : ExceptionPL(EncodingCast<UStringRef<UTF8>>(FailureMessage(code))), code(code) {}

UStringRef<UTF8> Regex_Failed::getErrorMsg(int code) {
    // Codes without an entry, such as 1 or 16, fall through to the general text.
    for (const ErrorText& entry : errorTexts)
        if (entry.code == code) return EncodingCast<UStringRef<UTF8>>(entry.text);
    return U8("Unknown error.");
}

AutoRegex::AutoRegex(AutoRegex&& source) noexcept {
    // The members' default initializers have already made this object empty, so the swap leaves
    // the source empty and not owning.
    swap(source);
}

AutoRegex& AutoRegex::operator=(AutoRegex&& source) noexcept {
    // Without this test a self-move would hand the expression to `released`, which would free it
    // and leave the object empty.
    if (this != &source) {
        // `released` takes the old expression and leaves this object empty; the swap then passes
        // that emptiness to the source. The old expression is freed when the block ends.
        AutoRegex released(std::move(*this));
        swap(source);
    }
    return *this;
}

AutoRegex::~AutoRegex() {
    // A default-made or moved-from object, or one whose compiling failed, holds nothing that
    // regfree may be given.
    if (owned) ::regfree(&expression);
}

void AutoRegex::swap(AutoRegex& other) noexcept {
    // The regex_t is exchanged as a plain struct, pointers included, so the owned flag must travel
    // with it: exactly one object may free each expression. The locale goes along because matching
    // needs the one used for compiling.
    std::swap(expression, other.expression);
    std::swap(owned, other.owned);
    std::swap(locale, other.locale);
}

bool RegexTextIsUTF8() {
    return GetZQVNamedTextEncoding() == GetUTF8Encoding();
}

AutoNullTerminated<IANANamedTextEncoding> RegexText(const UStringRef<UTF8>& text) {
    AutoUString<IANANamedTextEncoding> converted = Transcoder<IANANamedTextEncoding, UTF8>(
        GetZQVNamedTextEncoding())(text, CharacterSet::Substitute);
    return AutoNullTerminated<IANANamedTextEncoding>(converted, false);
}

AutoNullTerminated<IANANamedTextEncoding> RegexPatternText(const UStringRef<UTF8>& pattern) {
    const Transcoder<IANANamedTextEncoding, UTF8> toZqv(GetZQVNamedTextEncoding());
    try {
        // The whole pattern is tried first, stopping at the first character that cannot be
        // converted. Most of the work below is needed only to learn which characters were
        // substituted, since a "?" typed as an operator and a "?" standing in for a lost character
        // look the same afterwards.
        AutoUString<IANANamedTextEncoding> converted = toZqv(pattern, CharacterSet::Stop);
        return AutoNullTerminated<IANANamedTextEncoding>(converted, false);
    } catch (const CharacterSetResult&) {
        // Some character is not in the encoding (or the text is not UTF-8): go character by
        // character.
    }
    std::string bytes;
    const std::size_t size = pattern.SizeInUnits();
    for (std::size_t at = 0; at < size;) {
        // The position after one character, counted from `at`, is that character's length in
        // bytes; a three-byte character at 4 gives next = 7.
        const std::size_t next = at + CharBytePosition(pattern.Middle(at, size), 1);
        const UStringRef<UTF8> character = pattern.Middle(at, next);
        at = next;
        try {
            AppendBytes(bytes, toZqv(character, CharacterSet::Stop).Ref());
        } catch (const CharacterSetResult&) {
            // Malformed text throws here, as it does for a subject.
            const AutoUString<IANANamedTextEncoding> substitute =
                toZqv(character, CharacterSet::Substitute);
            // If the substitute is "?", the pattern receives "\?", which matches the "?" that
            // RegexText puts into a subject for the same character.
            if (IsAsciiPunctuation(substitute.Ref())) bytes.push_back('\\');
            AppendBytes(bytes, substitute.Ref());
        }
    }
    const auto* begin = reinterpret_cast<const IANANamedTextEncoding::Unit*>(bytes.data());
    return AutoNullTerminated<IANANamedTextEncoding>(
        UStringRef<IANANamedTextEncoding>(GetZQVNamedTextEncoding(), begin, begin + bytes.size()));
}

AutoRegex RegComp(const UStringRef<UTF8>& pattern, int flags) {
    const AutoNullTerminated<IANANamedTextEncoding> text = RegexPatternText(pattern);
    AutoRegex compiled;
    compiled.locale = RegexLocale();
    const auto* bytes = reinterpret_cast<const char*>(text.begin());
    // This must come before regcomp, whose running time is the very cost being estimated.
    if (GrowsBeyondBounds(bytes)) throw RegComp_Failed(REG_ESIZE);
    const ThreadLocaleScope scope(compiled.locale);
    const int code = ::regcomp(&compiled.expression, bytes, flags);
    if (code != 0) throw RegComp_Failed(code);
    // Set only after regcomp succeeds. When it fails, the exception destroys `compiled`, whose
    // destructor must not call regfree on an expression that was never completed.
    compiled.owned = true;
    return compiled;
}

bool RegExec(const AutoRegex& expression, const char* text, int flags, unsigned count,
             regmatch_t* records) {
    // Uses the locale stored at compile time, even if RegexLocale would now choose another.
    const ThreadLocaleScope scope(expression.Locale());
    const int code = ::regexec(&expression.Expression(), text, count, records, flags);
    if (code == 0) return true;
    // No match is an ordinary answer; other nonzero codes, such as running out of memory, become
    // exceptions.
    if (code == REG_NOMATCH) return false;
    throw RegExec_Failed(code);
}

bool RegExec(const AutoRegex& expression, const char* text, int flags,
             std::vector<regmatch_t>& records) {
    // Record 0 is the whole match and record i is group i, so "(a)(b)" needs three.
    records.resize(expression.Groups() + 1);
    return RegExec(expression, text, flags, static_cast<unsigned>(records.size()), records.data());
}

bool RegExec(const AutoRegex& expression, const char* base, const char* from, const char* to,
             int flags, unsigned count, regmatch_t* records) {
    // regexec reads up to a NUL, so a range ending inside a longer text needs its own terminated
    // copy.
    const std::string range(from, to);
    if (!RegExec(expression, range.c_str(), flags, count, records)) return false;
    // The platform counts offsets from the start of the copy. For a range starting 3 bytes after
    // base, a match at 0..2 is reported as 3..5.
    const auto shift = static_cast<regoff_t>(from - base);
    for (unsigned i = 0; i < count; ++i) {
        // Shifting an unused group's -1 would turn it into a plausible offset.
        if (records[i].rm_so < 0) continue;
        records[i].rm_so += shift;
        records[i].rm_eo += shift;
    }
    return true;
}

bool RegExec(const AutoRegex& expression, const char* base, const char* from, const char* to,
             int flags, std::vector<regmatch_t>& records) {
    records.resize(expression.Groups() + 1);
    return RegExec(expression, base, from, to, flags, static_cast<unsigned>(records.size()),
                   records.data());
}

AutoUString<UTF8> RegError(int code) {
    return PlatformMessage(code, nullptr);
}

AutoUString<UTF8> RegError(int code, const regex_t& expression) {
    return PlatformMessage(code, &expression);
}
