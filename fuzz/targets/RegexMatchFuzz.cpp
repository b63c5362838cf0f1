// Fuzz target: arbitrary patterns and subjects through the regular expression phrases. The
// first byte chooses the options (case-insensitive compiling, UTF-8 as the content-exchange
// encoding, the subject as a piece of a longer text); the pattern runs up to the next zero byte
// and the subject is the rest (zero bytes included).
//
// A pattern must compile or fail with RegComp_Failed; matching may fail only with
// RegExec_Failed or, for text the content-exchange encoding cannot take, CharacterSetResult.
// Every match and parenthesized part must lie inside the subject's body, the walk must end, and
// the relations must agree with one another and with the walk: a whole-text match starts and
// ends the text, and the text contains the expression exactly when "matches" finds one.
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/CharPositions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/regex/RegularExpression.h"
#include "relevance/types/regex/RegularExpressionMatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::uint8_t caseInsensitive = 0x01;
constexpr std::uint8_t utf8Encoding = 0x02;
constexpr std::uint8_t pieceOfLongerText = 0x04;
// More matches than any subject of a fuzzing run can give: a walk that goes on is stuck.
constexpr std::size_t matchLimit = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The piece lies inside the body it shares.
void RequireInside(const substring& piece, std::size_t bodyCharacters) {
    Require(piece.First() <= piece.Last());
    Require(piece.Last() <= bodyCharacters);
}

// Walks every match and its parts; answers whether there was one.
bool WalkMatches(const regular_expression& expression, const inspector_string& subject) {
    const std::size_t characters = CharLength(subject.Body().Ref());
    regular_expression_match_iterator matches;
    regular_expression_match_part_iterator parts;
    std::size_t count = 0;
    std::uint32_t previousStart = 0;
    matches.Start(expression, Of{}, subject);
    while (!matches.Finished(expression, Of{}, subject)) {
        Require(++count < matchLimit);
        const regular_expression_match match = matches.Next(expression, Of{}, subject);
        RequireInside(match, characters);
        Require(match.First() >= subject.First());
        Require(count == 1 || match.First() >= previousStart);
        previousStart = match.First();
        const std::size_t groups = match.Records().size() - 1;
        Require(groups == expression.Compiled().Groups());
        parts.Start(Of{}, match);
        std::size_t listed = 0;
        while (!parts.Finished(Of{}, match)) {
            RequireInside(parts.Next(Of{}, match), characters);
            ++listed;
        }
        Require(listed == groups);
        for (std::size_t n = 0; n <= groups + 1; ++n) {
            try {
                RequireInside(MatchPart(integer(static_cast<std::int64_t>(n)), Of{}, match),
                              characters);
                Require(n >= 1 && n <= groups);
            } catch (const NoSuchObject&) {
                Require(n == 0 || n > groups);
            }
        }
    }
    return count > 0;
}

void Exercise(const regular_expression& expression, const inspector_string& subject) {
    const bool found = WalkMatches(expression, subject);
    const bool contains = Contains(subject, expression);
    Require(found == contains);
    const bool whole = subject == expression;
    const bool starts = StartsWith(subject, expression);
    const bool ends = EndsWith(subject, expression);
    Require(whole == (expression == subject));
    Require(!whole || (starts && ends));
    Require(!starts || contains);
    Require(!ends || contains);
    // Only the first match, if any.
    regular_expression_match_iterator first;
    first.Start(expression, Of{}, subject);
    const bool hasFirst = !first.FirstFinished(expression, Of{}, subject);
    Require(hasFirst == contains);
    if (hasFirst) {
        first.Next(expression, Of{}, subject);
        Require(first.FirstFinished(expression, Of{}, subject));
    }
}

void Run(std::uint8_t options, const std::string& pattern, const std::string& subjectBytes) {
    regular_expression_iterator phrase;
    const inspector_string patternText = AsPlainInspectorString(ConstData(pattern));
    std::optional<regular_expression> expression;
    try {
        expression = (options & caseInsensitive) != 0 ? phrase.FirstCaseInsensitive(patternText)
                                                      : phrase.FirstCaseSensitive(patternText);
    } catch (const RegComp_Failed&) {
        return;
    } catch (const CharacterSetResult&) {
        return;
    }
    inspector_string subject = AsPlainInspectorString(ConstData(subjectBytes));
    if ((options & pieceOfLongerText) != 0) {
        const inspector_string longer = AsPlainInspectorString(ConstData("x" + subjectBytes + "y"));
        const auto characters = static_cast<std::uint32_t>(CharLength(longer.Body().Ref()));
        subject = substring(longer.Body(), 1, characters > 1 ? characters - 1 : 1);
    }
    try {
        Exercise(*expression, subject);
    } catch (const RegExec_Failed&) {
    } catch (const CharacterSetResult&) {
    }
}

// Switches the content-exchange encoding between the start-up label and UTF-8 when the input
// asks for the other one (setting it up is slow).
void UseContentExchangeEncoding(bool utf8) {
    static bool inUTF8 = false;
    if (utf8 == inUTF8) return;
    InitializeEncoding(utf8 ? "UTF-8" : "US-ASCII", false);
    inUTF8 = utf8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    const char* separator = std::find(rest, end, '\0');
    const std::string pattern(rest, separator);
    const std::string subject(separator == end ? end : separator + 1, end);
    UseContentExchangeEncoding((options & utf8Encoding) != 0);
    Run(options, pattern, subject);
    return 0;
}
