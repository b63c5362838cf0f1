// The process-wide encoding labels live in one object made on first use, so that they are ready
// even for code that runs during static initialisation.
#include "foundation/text/charset/ProcessEncodings.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/CharacterSetNames.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/LocalNotIANAUTF8Encoding.h"
#include "foundation/text/charset/NamedNotIANAUTF8Encoding.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <unicode/platform.h>

#include <clocale>
#include <cstdint>

namespace {

struct EncodingLabel {
    explicit EncodingLabel(const std::string& text)
        : name(text), encoding(text), isUTF8(NamesUTF8(text)) {}
    void Set(const std::string& text) {
        encoding = IANANamedTextEncoding(text);
        name = text;
        isUTF8 = NamesUTF8(text);
    }
    // A label is a converter's standard name, or the "utf-8" of the UTF-8 override.
    static bool NamesUTF8(const std::string& text) {
        return Ascii::EqualIgnoringCase(ConstData(text), ConstData("UTF-8"));
    }

    std::string name;
    IANANamedTextEncoding encoding;
    bool isUTF8;
};

struct ProcessEncodingLabels {
    EncodingLabel zqv{"US-ASCII"};
    EncodingLabel local{"US-ASCII"};
    const EncodingLabel utf8{"UTF-8"};
};

ProcessEncodingLabels& Labels() {
    static ProcessEncodingLabels labels;
    return labels;
}

// The standard name of the set `name` opens (null: ICU's default converter), or the default
// converter's name when it cannot be opened.
std::string OpenedSetName(const char* name) {
    try {
        return CharacterSet(name, CharacterSet::Stop, true).Name();
    } catch (const ICUResult&) {
        return GetDefaultCharacterSetName();
    }
}

// The windows code-page names that IsValidEncoding accepts.
const std::set<CopiedUString<UTF8>>& ValidEncodings() {
    static const std::set<CopiedUString<UTF8>> validEncodings = [] {
        const char* const encodings[] = {
            "windows-1258", "windows-1257", "windows-1256", "windows-1255", "windows-1254",
            "windows-1253", "windows-1252", "windows-1251", "windows-1250", "windows-950",
            "windows-949",  "windows-936",  "windows-932",  "windows-874"};
        std::set<CopiedUString<UTF8>> names;
        for (const char* name : encodings)
            names.emplace(EncodingCast<UStringRef<UTF8>>(name));
        return names;
    }();
    return validEncodings;
}

bool LocalIsUTF8() {
    return GetLocalEncoding() == GetUTF8Encoding();
}

// The standard name of the local character set. ICU's default converter follows the LC_CTYPE
// locale, except in an ICU built to treat every locale as UTF-8 (as on Linux): there the locale's
// own code set, as the C library reports it, names the local set, so that the label agrees with
// the local conversions (UnixLocal8Bit) in a locale that is not UTF-8.
std::string LocalSetName() {
#if U_CHARSET_IS_UTF8
    std::string codeset;
    try {
        codeset = MakeString(UnixPlatform::IANAEncodingName(Local8Bit{}).Name());
    } catch (const ConstDataCapacityExceeded&) {
    }
    return OpenedSetName(codeset.empty() ? nullptr : codeset.c_str());
#else
    return OpenedSetName(nullptr);
#endif
}

} // namespace

void InitializeEncoding(const std::string& zqvName, bool overrideToUTF8) {
    ProcessEncodingLabels& labels = Labels();
    labels.zqv.Set(OpenedSetName(zqvName.empty() ? nullptr : zqvName.c_str()));
    std::string local = LocalSetName();
    if (overrideToUTF8 && std::setlocale(LC_ALL, "en_US.UTF-8") != nullptr) local = "utf-8";
    labels.local.Set(local);
}

SavedEncodingLabels::SavedEncodingLabels() : zqv(Labels().zqv.name), local(Labels().local.name) {}

SavedEncodingLabels::~SavedEncodingLabels() {
    Labels().zqv.Set(zqv);
    Labels().local.Set(local);
}

const std::string& GetZQVEncodingName() {
    return Labels().zqv.name;
}

const std::string& GetLocalEncodingName() {
    return Labels().local.name;
}

const std::string& GetUTF8EncodingName() {
    return Labels().utf8.name;
}

const IANANamedTextEncoding& GetZQVNamedTextEncoding() {
    return Labels().zqv.encoding;
}

const IANANamedTextEncoding& GetLocalEncoding() {
    return Labels().local.encoding;
}

const IANANamedTextEncoding& GetUTF8Encoding() {
    return Labels().utf8.encoding;
}

bool LocalEncodingIsUTF8() {
    return Labels().local.isUTF8;
}

bool IsValidEncoding(const UStringRef<UTF8>& name) {
    return ValidEncodings().count(CopiedUString<UTF8>(name)) != 0;
}

void GetValidEncodings(std::set<CopiedUString<UTF8>>& out) {
    out = ValidEncodings();
}

bool Local8BitPointersWrapUSAscii(const char* begin, const char* end) {
    return NamedPointersWrapUSAscii(reinterpret_cast<const std::uint8_t*>(begin),
                                    reinterpret_cast<const std::uint8_t*>(end));
}

UStringRef<IANANamedTextEncoding> MakeNamed8BitRef(const UStringRef<UTF8>& text,
                                                   const IANANamedTextEncoding& label) {
    if (!(label == GetUTF8Encoding()) && !NamedPointersWrapUSAscii(text.begin(), text.end()))
        throw NamedNotIANAUTF8Encoding();
    return UStringRef<IANANamedTextEncoding>(label, text.begin(), text.end());
}

UStringRef<Local8Bit> MakeLocal8BitRef(const UStringRef<UTF8>& text) {
    if (!LocalIsUTF8() && !NamedPointersWrapUSAscii(text.begin(), text.end()))
        throw LocalNotIANAUTF8Encoding();
    return UStringRef<Local8Bit>(reinterpret_cast<const char*>(text.begin()),
                                 reinterpret_cast<const char*>(text.end()));
}

UStringRef<UTF8> MakeUTF8Ref(const UStringRef<Local8Bit>& text) {
    if (!LocalIsUTF8() && !Local8BitPointersWrapUSAscii(text.begin(), text.end()))
        throw LocalNotIANAUTF8Encoding();
    return UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.begin()),
                            reinterpret_cast<const std::uint8_t*>(text.end()));
}
