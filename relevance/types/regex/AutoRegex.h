// The wrapper around the platform's POSIX regular expressions: AutoRegex owns one compiled
// expression, RegComp compiles a UTF-8 pattern and RegExec matches a NUL-terminated text, each
// turning the platform's failure codes into exceptions whose messages name the failure.
//
// Patterns and subjects reach the platform in the content-exchange encoding (RegexText): the
// UTF-8 text is converted with unrepresentable characters substituted (quoted in a pattern),
// then NUL-terminated, so the platform sees it up to its first NUL byte. Compiling and matching run
// under a locale of their own on the calling thread: C.UTF-8 when the content-exchange encoding is
// UTF-8 (so that
// "." matches a whole character), C otherwise. An expression is matched under the locale it was
// compiled under.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/strings/AutoNullTerminated.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <locale.h>
#include <regex.h>

#include <vector>

// A failure of the platform's regular expressions: "Regex Error - " and the text of its code.
class Regex_Failed : public ExceptionPL {
public:
    explicit Regex_Failed(int code);

    int Code() const { return code; }
    // The text of a platform code; "Unknown error." for codes without one of their own.
    static UStringRef<UTF8> getErrorMsg(int code);

private:
    int code;
};

// Compiling failed.
class RegComp_Failed : public Regex_Failed {
public:
    using Regex_Failed::Regex_Failed;
};

// Matching failed with something other than "no match".
class RegExec_Failed : public Regex_Failed {
public:
    using Regex_Failed::Regex_Failed;
};

class AutoRegex {
public:
    // Owns nothing.
    AutoRegex() = default;
    // Transfers: the source is left owning nothing.
    AutoRegex(AutoRegex&& source) noexcept;
    AutoRegex& operator=(AutoRegex&& source) noexcept;
    AutoRegex(const AutoRegex&) = delete;
    AutoRegex& operator=(const AutoRegex&) = delete;
    ~AutoRegex();

    void swap(AutoRegex& other) noexcept;

    const regex_t& Expression() const { return expression; }
    bool Owned() const { return owned; }
    // The number of parenthesized groups.
    std::size_t Groups() const { return expression.re_nsub; }
    // The locale the expression was compiled under, and is matched under.
    locale_t Locale() const { return locale; }

private:
    friend AutoRegex RegComp(const UStringRef<UTF8>& pattern, int flags);

    regex_t expression{};
    bool owned = false;
    locale_t locale = nullptr;
};

// The text in the content-exchange encoding, NUL-terminated, for the platform's functions.
// Characters the encoding lacks become its substitute.
AutoNullTerminated<IANANamedTextEncoding> RegexText(const UStringRef<UTF8>& text);
// The same for a pattern, except that a substitute that is punctuation comes quoted by a
// backslash: a character the encoding lacks then matches the substitute it becomes in a subject
// and never acts as an operator of the pattern.
AutoNullTerminated<IANANamedTextEncoding> RegexPatternText(const UStringRef<UTF8>& pattern);
// Whether texts for the platform are UTF-8 (the content-exchange encoding is).
bool RegexTextIsUTF8();

// The pattern converted and compiled with the flags; RegComp_Failed with the platform's code.
// A pattern whose compiling would grow beyond bounds (PatternGrowth.h) is refused first, as
// REG_ESIZE ("Expression too big.").
AutoRegex RegComp(const UStringRef<UTF8>& pattern, int flags);

// Matches the NUL-terminated text; true for a match, false for none, RegExec_Failed otherwise.
// `records` receives `count` match records (byte offsets).
bool RegExec(const AutoRegex& expression, const char* text, int flags, unsigned count,
             regmatch_t* records);
// The same with as many records as the expression has groups, plus one for the whole match.
bool RegExec(const AutoRegex& expression, const char* text, int flags,
             std::vector<regmatch_t>& records);
// Matches the bytes from..to of a text that starts at `base` (copied and NUL-terminated first);
// the offsets of the records that took part are then counted from `base`, and those of groups
// that took no part keep the platform's marker -1.
bool RegExec(const AutoRegex& expression, const char* base, const char* from, const char* to,
             int flags, unsigned count, regmatch_t* records);
bool RegExec(const AutoRegex& expression, const char* base, const char* from, const char* to,
             int flags, std::vector<regmatch_t>& records);

// The platform's own message for a code (of the expression, when given), converted from the
// local code page.
AutoUString<UTF8> RegError(int code);
AutoUString<UTF8> RegError(int code, const regex_t& expression);
