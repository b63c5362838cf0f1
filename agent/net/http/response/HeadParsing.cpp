// Head parsing. Field names are compared without case, and a line is examined for a name only
// when it is longer than the name. Values:
//  - the status: after "http/", the version up to the first blank, then blanks, then the number;
//  - content length, transfer coding and proxy persistence: after the colon and any blanks (a
//    value written right after the colon counts too);
//  - challenges: after the colon and blanks to the end of the line, the line end kept, so that
//    several challenges stay one per line in the joined text;
//  - the location: the same without the line end.
#include "agent/net/http/response/HeadParsing.h"

#include "foundation/text/textops/TextOps.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using Unit = UTF8::Unit;

bool IsBlank(Unit c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(Unit c) {
    return c == '\r' || c == '\n';
}

// Whether `line` is longer than `name` and begins with it, without case.
bool LineHasName(UStringRef<UTF8> line, UStringRef<UTF8> name) {
    const std::size_t n = name.SizeInUnits();
    return line.SizeInUnits() > n && EqualIgnoringCase<UTF8>(line.Middle(0, n), name);
}

const Unit* SkipBlanks(const Unit* p, const Unit* end) {
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// The line without its terminator.
const Unit* LineTextEnd(UStringRef<UTF8> line) {
    const Unit* end = line.end();
    if (end > line.begin() && IsLineEnd(end[-1])) --end;
    return end;
}

bool BeginsWithIgnoringCase(const Unit* p, const Unit* end, UStringRef<UTF8> word) {
    const std::size_t n = word.SizeInUnits();
    return static_cast<std::size_t>(end - p) >= n &&
           EqualIgnoringCase<UTF8>(UStringRef<UTF8>(p, p + n), word);
}

// The leading decimal digits as a number; a run too long for the type gives its largest value.
template <class T>
T LeadingDigits(const Unit* p, const Unit* end) {
    T value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const T digit = static_cast<T>(*p - '0');
        if (value > (std::numeric_limits<T>::max() - digit) / 10) {
            value = std::numeric_limits<T>::max();
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            return value;
        }
        value = value * 10 + digit;
    }
    return value;
}

// The GET engine reads the status with the C library's unsigned conversion, which also takes
// a sign; the text is copied so that the conversion stops at the line's end.
int StatusByStrtoul(const Unit* p, const Unit* end) {
    const std::string text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    errno = 0;
    return static_cast<int>(std::strtoul(text.c_str(), nullptr, 10));
}

// Latin-1 bytes as UTF-8: the fallback for a challenge the locale cannot decode, so that no byte
// is lost.
AutoUString<UTF8> Latin1ToUTF8(UStringRef<UTF8> bytes) {
    CopiedUString<UTF8> out;
    for (const Unit c : bytes) {
        if (c < 0x80) {
            out += c;
        } else {
            out += static_cast<Unit>(0xC0 | (c >> 6));
            out += static_cast<Unit>(0x80 | (c & 0x3F));
        }
    }
    return MakeUString(out.Ref());
}

// A challenge value of the GET engine: text of the local 8-bit character set.
AutoUString<UTF8> LocalChallengeToUTF8(UStringRef<UTF8> value) {
    try {
        const auto* begin = reinterpret_cast<const char*>(value.begin());
        return UnixPlatform::ToUTF8(UStringRef<Local8Bit>(begin, begin + value.SizeInUnits()));
    } catch (const DebuggableException&) {
        return Latin1ToUTF8(value);
    }
}

void AppendChallenge(HeadReaderKind kind, CopiedUString<UTF8>* to, UStringRef<UTF8> value) {
    if (!to) return;
    if (kind == HeadReaderKind::GetEngine) {
        const AutoUString<UTF8> converted = LocalChallengeToUTF8(value);
        *to += converted.Ref();
    } else {
        *to += value;
    }
}

void ParseStatusLine(HeadReaderKind kind, UStringRef<UTF8> line, const HeadFields& fields) {
    const Unit* end = LineTextEnd(line);
    const Unit* p = line.begin() + 5;
    while (p < end && !IsBlank(*p))
        ++p;
    p = SkipBlanks(p, end);
    if (!fields.status) return;
    *fields.status =
        kind == HeadReaderKind::GetEngine ? StatusByStrtoul(p, end) : LeadingDigits<int>(p, end);
}

void ParseLine(HeadReaderKind kind, UStringRef<UTF8> line, int lineCount,
               const HeadFields& fields) {
    if (lineCount == 0 && LineHasName(line, U8("http/"))) {
        ParseStatusLine(kind, line, fields);
        return;
    }
    const Unit* end = LineTextEnd(line);
    const auto valueAfter = [&](UStringRef<UTF8> name) {
        return SkipBlanks(line.begin() + name.SizeInUnits(), end);
    };
    if (LineHasName(line, U8("content-length:"))) {
        const Unit* value = valueAfter(U8("content-length:"));
        if (fields.contentLength)
            *fields.contentLength = LeadingDigits<unsigned long long>(value, end);
        if (fields.hasContentLength) *fields.hasContentLength = true;
    } else if (LineHasName(line, U8("transfer-encoding:"))) {
        const Unit* value = valueAfter(U8("transfer-encoding:"));
        if (fields.chunked) *fields.chunked = BeginsWithIgnoringCase(value, end, U8("Chunked"));
    } else if (LineHasName(line, U8("proxy-connection:"))) {
        const Unit* value = valueAfter(U8("proxy-connection:"));
        if (fields.keepAlive)
            *fields.keepAlive = BeginsWithIgnoringCase(value, end, U8("Keep-Alive"));
    } else if (LineHasName(line, U8("www-authenticate:"))) {
        AppendChallenge(kind, fields.serverChallenge,
                        UStringRef<UTF8>(valueAfter(U8("www-authenticate:")), line.end()));
    } else if (LineHasName(line, U8("proxy-authenticate:"))) {
        AppendChallenge(kind, fields.proxyChallenge,
                        UStringRef<UTF8>(valueAfter(U8("proxy-authenticate:")), line.end()));
    } else if (LineHasName(line, U8("location:"))) {
        if (fields.location) *fields.location += UStringRef<UTF8>(valueAfter(U8("location:")), end);
    }
}

} // namespace

int ScanHeadBlock(HeadReaderKind kind, HeadText& text, char* block, int length, char** rest,
                  int* restLength, char* lastChar, int& lineStart, int& lineCount,
                  const HeadFields& fields) {
    const int count = block && length > 0 ? length : 0;
    std::size_t size = text.Text().SizeInUnits();
    for (int i = 0; i < count; ++i) {
        const char c = block[i];
        const char last = *lastChar;
        const bool pairsWithCR = c == '\n' && last == '\r';
        const bool endsHead =
            !pairsWithCR && (c == '\r' || c == '\n') && (last == '\r' || last == '\n');
        if (!pairsWithCR && !endsHead && size >= longestAnswerHead) {
            *rest = block + i;
            *restLength = count - i;
            return HeadTooLong;
        }
        *lastChar = c;
        if (pairsWithCR) continue;
        if (endsHead) {
            *rest = block + i + 1;
            *restLength = count - i - 1;
            return HeadEnded;
        }
        text.Add(c);
        ++size;
        if (c != '\r' && c != '\n') continue;
        const UStringRef<UTF8> all = text.Text();
        const auto start = static_cast<std::size_t>(lineStart);
        ParseLine(kind, all.Middle(start <= all.SizeInUnits() ? start : 0, all.SizeInUnits()),
                  lineCount, fields);
        lineStart = static_cast<int>(all.SizeInUnits());
        ++lineCount;
    }
    *rest = block ? block + count : block;
    *restLength = 0;
    return HeadIncomplete;
}

void LowerAsciiInPlace(char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}
