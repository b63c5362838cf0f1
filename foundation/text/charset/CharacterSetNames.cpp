// Standard character-set names. ICU's converter names ("ibm-943_P15A-2003") are turned into the
// IANA names people know ("Shift_JIS"); the windows-874 and windows-949 families, for which ICU
// lacks IANA aliases, get fixed standard names so that every spelling compares equal.
#include "foundation/text/charset/CharacterSetNames.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/DataCasts.h"
#include "foundation/text/charset/CharacterSet.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Names that stand for "windows-874-2000" when ICU knows no IANA alias for them.
const char* const windows874[] = {"windows-874-2000", "TIS-620", "windows-874", "MS874",
                                  "x-windows-874"};

// Names that always stand for "windows-949-2000".
const char* const windows949[] = {
    "windows-949-2000", "windows-949", "KS_C_5601-1987", "KS_C_5601-1989", "KSC_5601",
    "csKSC56011987",    "korean",      "iso-ir-149",     "ms949",          "x-KSC5601"};

// Whether ICU's loose name comparison finds `name` among `family`.
template <std::size_t N>
bool IsOneOf(const std::string& name, const char* const (&family)[N]) {
    return std::any_of(std::begin(family), std::end(family), [&](const char* member) {
        return ucnv_compareNames(name.c_str(), member) == 0;
    });
}

// The UTF-8 name as US-ASCII bytes, or false when it holds other characters.
bool AsUSAscii(const CharacterSet& ascii, const UStringRef<UTF8>& name, std::string& out) {
    AutoUString<Local8Bit> bytes;
    if (ascii.ConvertFromUTF8(name, bytes).IsFailure()) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

std::string IANANameOrEmptyString(const std::string& converterName) {
    UErrorCode status = U_ZERO_ERROR;
    const char* iana = ucnv_getStandardName(converterName.c_str(), "IANA", &status);
    if (U_SUCCESS(status) && iana) return iana;
    return IsOneOf(converterName, windows874) ? "windows-874-2000" : "";
}

std::string StandardizedCharacterSetName(const std::string& name) {
    if (IsOneOf(name, windows949)) return "windows-949-2000";
    std::string iana = IANANameOrEmptyString(name);
    return iana.empty() ? name : iana;
}

AutoUString<UTF8> StandardizedCharacterSetName(const UStringRef<UTF8>& name) {
    const CharacterSet ascii("US-ASCII", CharacterSet::Stop, true);
    std::string asciiName;
    if (!AsUSAscii(ascii, name, asciiName)) return MakeUString(name);
    const std::string standard = StandardizedCharacterSetName(asciiName);
    return MakeUString(EncodingCast<UStringRef<UTF8>>(standard));
}

std::string GetDefaultCharacterSetName() {
    return StandardizedCharacterSetName(std::string(ucnv_getDefaultName()));
}

bool EquivalentCharacterSets(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
    const CharacterSet ascii("US-ASCII", CharacterSet::Stop, true);
    std::string first;
    std::string second;
    if (AsUSAscii(ascii, a, first) && AsUSAscii(ascii, b, second)) {
        return ucnv_compareNames(StandardizedCharacterSetName(first).c_str(),
                                 StandardizedCharacterSetName(second).c_str()) == 0;
    }
    return Ascii::EqualIgnoringCase(EncodingCast<ConstData>(a), EncodingCast<ConstData>(b));
}

void GetIANACharacterSets(std::list<std::string>& out) {
    out.clear();
    const std::int32_t count = ucnv_countAvailable();
    for (std::int32_t index = 0; index < count; ++index) {
        const char* name = ucnv_getAvailableName(index);
        if (!name || !*name) continue;
        const CharacterSet set(name, CharacterSet::Stop, true);
        std::string iana = IANANameOrEmptyString(set.Name());
        if (!iana.empty()) out.push_back(std::move(iana));
    }
    out.sort();
    out.unique();
}
