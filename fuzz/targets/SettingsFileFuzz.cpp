// Fuzz target: arbitrary bytes taken as a settings (INI) file. Reading never fails; what was read
// writes out in a form that reads back to the same values and, once written, writes out again
// identically; the value coding round-trips whatever it decodes; and the same bytes taken as a
// password file give every key name and value a decoding (possibly empty) without failing.
#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/FileFormatCoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckRewriteKeepsValues(const ConfigDictionary& read) {
    const auto written = FormatConfigDictionary(read);
    Check(written.has_value());
    const ConfigDictionary reread = ParseConfigText(*written);
    // A file of sections without values writes as one line feed, which reads back as no
    // section at all; from the second writing on the text must stay the same.
    const auto rewritten = FormatConfigDictionary(reread);
    Check(rewritten.has_value());
    Check(FormatConfigDictionary(ParseConfigText(*rewritten)) == rewritten);
    const bool sections = read.SectionCount() > 0;
    for (const auto& entry : read.Entries()) {
        const auto colon = entry.key.find(':');
        if (!entry.value || colon == std::string::npos) continue;
        // With sections a value is written under its section; one whose section is not a
        // section of the file (a section line holding a colon) has no place to go.
        const long section = read.Find(std::string_view(entry.key).substr(0, colon));
        const bool placed =
            sections ? section >= 0 && IsSectionKey(read.At(static_cast<std::size_t>(section)).key)
                     : colon == 0;
        if (!placed) continue;
        const std::string* value = reread.Get(entry.key);
        Check(value && *value == *entry.value);
    }
}

void CheckValueCoding(std::string_view bytes) {
    const auto decoded = DecodeValueFromFile(bytes);
    if (!decoded) return;
    const auto coded = EncodeValueForFile(*decoded);
    if (coded && !decoded->empty()) Check(DecodeValueFromFile(*coded) == decoded);
}

// Bad escapes, missing values and bytes the content exchange set cannot hold decode to nothing.
void CheckPasswordDecoding(const ConfigDictionary& read) {
    for (const auto& entry : read.Entries()) {
        const std::string value =
            configobfuscator::DecodePasswordFromDictionary(entry.value ? &*entry.value : nullptr);
        Check(entry.value || value.empty());
        const std::string key = configobfuscator::DecodeSectionFromDictionary(entry.key);
        Check(key.size() <= entry.key.size() * 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ConfigDictionary read = ParseConfigText(bytes);
    CheckRewriteKeepsValues(read);
    CheckPasswordDecoding(read);
    CheckValueCoding(bytes.substr(0, 4000));
    return 0;
}
