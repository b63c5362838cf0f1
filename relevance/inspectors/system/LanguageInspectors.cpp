// The system locale and language, and the English names of language and country codes.
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/system/LocaleNames.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/Environment.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/Language.h"
#include "relevance/inspectors/system/OperatingSystem.h"

#include <clocale>
#include <optional>

language::language(std::string name) : text(std::move(name)) {
    if (text.size() < 2) return;
    languageSize = 2;
    if (text.size() < 5) return;
    std::size_t marker = 2;
    if (text[2] == '_') {
        countryAt = 3;
        countrySize = 2;
        marker = 5;
    }
    if (marker < text.size() && text[marker] == '.') {
        codesetAt = marker + 1;
        const std::size_t at = text.find('@', codesetAt);
        codesetSize = (at == std::string::npos ? text.size() : at) - codesetAt;
    }
}

namespace {

void FeedLanguagePart(Fingerprinter& fingerprinter, std::string_view part) {
    Fingerprint_Byte_Range(&fingerprinter, part.data(), part.data() + part.size());
}

} // namespace

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const language& value) {
    FeedLanguagePart(fingerprinter, value.Language());
    FeedLanguagePart(fingerprinter, value.Country());
    FeedLanguagePart(fingerprinter, value.Codeset());
    return fingerprinter;
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const primary_language& value) {
    FeedLanguagePart(fingerprinter, value.code);
    return fingerprinter;
}

namespace {

std::optional<std::string>& KeptLocaleName() {
    static std::optional<std::string> kept;
    return kept;
}

bool UsableLocaleName(const std::string& name) {
    return name.size() >= 2 && name != "POSIX";
}

// The variable of this process's environment, or nothing when it is not set.
std::optional<std::string> OwnVariable(const environment& env, const char* name) {
    try {
        return UTF8Bytes(variable_of(UTF8String(name), Of{}, env).value);
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

std::string LanguageNameOf(std::string_view code) {
    return UTF8ToStd(GetLanguageName(StdToUTF8Ref(code)));
}

std::string CountryNameOf(std::string_view code) {
    return UTF8ToStd(GetCountryName(StdToUTF8Ref(code)));
}

inspector_string AsString(const language& value) {
    const std::string languageName = LanguageNameOf(value.Language());
    if (languageName.empty()) throw NoSuchObject();
    const std::string countryName = CountryNameOf(value.Country());
    std::string text = languageName;
    if (!countryName.empty()) text.append(" (").append(countryName).append(")");
    return UTF8String(text);
}

inspector_string system_language_of_world() {
    return AsString(system_locale_of_world());
}

primary_language primary_language_of_language(Of, const language& value) {
    return primary_language(value.Language());
}

inspector_string RequiredPart(std::string_view part) {
    if (part.empty()) throw NoSuchObject();
    return UTF8String(std::string(part));
}

inspector_string primary_country_of_language(Of, const language& value) {
    return RequiredPart(value.Country());
}

inspector_string primary_codeset_of_language(Of, const language& value) {
    return RequiredPart(value.Codeset());
}

inspector_string platform_id_of_language(Of, const language& value) {
    return UTF8String(value.Text());
}

inspector_string AsString(const primary_language& value) {
    const std::string name = LanguageNameOf(value.code);
    if (name.empty()) throw NoSuchObject();
    return UTF8String(name);
}

const Type<language, FingerprintingChoice::fingerprinted> languageType;
const Prop systemLocale("system locale", "system locales", &system_locale_of_world);
const Prop systemUiLanguage("system ui language", "system ui languages", &system_locale_of_world);
const Prop systemLanguage("system language", "system languages", &system_language_of_world);
const Cast<language, inspector_string> languageAsString("string", &AsString,
                                                        DependsOnlyOnParameters);
const Prop primaryLanguage("primary language", "primary languages", &primary_language_of_language);
const Prop primaryCountry("primary country", "primary countries", &primary_country_of_language);
const Prop primaryCodeset("primary codeset", "primary codesets", &primary_codeset_of_language);
const Prop platformId("platform id", "platform ids", &platform_id_of_language);
const Type<primary_language, FingerprintingChoice::fingerprinted> primaryLanguageType;
const Cast<primary_language, inspector_string> primaryAsString("string", &AsString,
                                                               DependsOnlyOnParameters);

} // namespace

language system_locale_of_world() {
    std::optional<std::string>& kept = KeptLocaleName();
    if (!kept) {
        const char* name = std::setlocale(LC_CTYPE, nullptr);
        kept = name == nullptr ? std::string() : std::string(name);
    }
    if (kept->empty()) return language("en");
    std::string name;
    try {
        name = UTF8Bytes(AsInspectorStringFromLocal(*kept));
    } catch (...) {
        name.clear();
    }
    if (UsableLocaleName(name)) return language(name);
    const environment own = Environment_of_world();
    for (const char* variable : {"LANG", "LC_CTYPE"}) {
        const std::optional<std::string> value = OwnVariable(own, variable);
        if (value && UsableLocaleName(*value)) return language(*value);
    }
    return language("en");
}

void ForgetSystemLocaleForTesting() {
    KeptLocaleName().reset();
}
