// The encoding of file names: UTF-8 in the UTF-8 and 7-bit locales, else the locale's code page.
#include "foundation/io/filelocation/UnixFileNameText.h"

#include "foundation/io/filelocation/PathBytes.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <langinfo.h>

#include <string>

namespace UnixPlatform {

namespace {

template <class To, class From>
UStringRef<To> Viewed(const UStringRef<From>& text) {
    const auto* begin = reinterpret_cast<const typename To::Unit*>(text.begin());
    return UStringRef<To>(begin, begin + text.SizeInUnits());
}

bool NamesASCII(const IANANamedTextEncoding& name) {
    // glibc calls the code page of "C" by its old standard's name.
    return NormalizeIANAEncoding(name) ==
               NormalizeIANAEncoding(IANANamedTextEncoding("US-ASCII")) ||
           name == IANANamedTextEncoding("ANSI_X3.4-1968");
}

} // namespace

bool FileNamesAreUTF8() {
    // Asked for every name a loop meets: the answer is kept for the code set it was found for.
    thread_local std::string knownCodeSet;
    thread_local bool known = false, answer = false;
    const char* current = ::nl_langinfo(CODESET);
    if (known && knownCodeSet == current) return answer;
    const IANANamedTextEncoding codeSet = IANAEncodingName(Local8Bit{});
    answer = NamesUTF8(codeSet) || NamesASCII(codeSet);
    knownCodeSet = current;
    known = true;
    return answer;
}

std::optional<AutoUString<UTF8>> FileNameText(const UStringRef<Local8Bit>& name) {
    if (FileNamesAreUTF8()) {
        if (!IsWellFormedUTF8(Viewed<Binary8Bit>(name))) return std::nullopt;
        return MakeUString(Viewed<UTF8>(name));
    }
    try {
        ToUTF16(name);
        return ToUTF8(name);
    } catch (...) {
        return std::nullopt;
    }
}

AutoUString<UTF8> FileNameToUTF8(const UStringRef<Local8Bit>& name) {
    if (FileNamesAreUTF8()) return MakeUString(Viewed<UTF8>(name));
    return ToUTF8(name);
}

AutoUString<Local8Bit> FileNameToLocal8Bit(const UStringRef<UTF8>& text) {
    if (FileNamesAreUTF8()) return MakeUString(Viewed<Local8Bit>(text));
    return ToLocal8Bit(text);
}

} // namespace UnixPlatform
