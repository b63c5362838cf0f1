#include "foundation/formats/mime/MIMEType.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* textNames[] = {
    "plain", "RichText", "tab-separated-values", "HTML", "enriched", "RFC822-Headers", "RTF"};
constexpr const char* imageNames[] = {"JPEG", "GIF", "G3Fax", "IEF", "TIFF", "x-PICT", "x-BMP"};
constexpr const char* audioNames[] = {"basic", "x-AIFF", "x-WAV", "x-MPEG", "x-MIDI"};
constexpr const char* videoNames[] = {"MPEG", "QuickTime", "x-MSVideo"};
constexpr const char* applicationNames[] = {"octet-stream",
                                            "PostScript",
                                            "ODA",
                                            "AtomicMail",
                                            "Andrew-Inset",
                                            "Slate",
                                            "WITA",
                                            "DEC-DX",
                                            "DCA-RFT",
                                            "ActiveMessage",
                                            "RTF",
                                            "AppleFile",
                                            "Mac-BinHex40",
                                            "News-Message-ID",
                                            "News-Transmission",
                                            "WordPerfect5.1",
                                            "PDF",
                                            "Zip",
                                            "MacWriteII",
                                            "MSWord",
                                            "Remote-Printing",
                                            "PGP-Encrypted",
                                            "PGP-Keys",
                                            "PGP-Signature",
                                            "PKCS7-Signature",
                                            "vnd.MS-Excel",
                                            "x-AppleScript",
                                            "x-GZip",
                                            "x-Stuffit",
                                            "x-MacBinary",
                                            "x-Compress",
                                            "x-Tar",
                                            "x-Dravin-Windows-FindFile",
                                            "x-Dravin-Windows-Shell",
                                            "x-Dravin-Windows-Edit",
                                            "x-Dravin-Windows-Registry",
                                            "x-Dravin-Windows-Script",
                                            "x-Tarnel-Analysis-Template",
                                            "x-Tarnel-RiDezevi-Action",
                                            "x-Tarnel-RiDezevi-Analysis",
                                            "x-Tarnel-RiDezevi-Property",
                                            "x-Tarnel-RiDezevi-Property-Reference",
                                            "x-Sh",
                                            "x-Python",
                                            "x-Dravin-Windows-PowerShell",
                                            "x-Dravin-Module",
                                            "x-X509-User-Cert",
                                            "x-Tarnel-TNastInstructions"};
constexpr const char* multipartNames[] = {"mixed",         "alternative", "digest",     "parallel",
                                          "AppleDouble",   "byteRanges",  "header-set", "encrypted",
                                          "form-data",     "related",     "report",     "signed",
                                          "voice-message", "x-directory"};
constexpr const char* messageNames[] = {"RFC822", "partial", "external-body",
                                        "news",   "HTTP",    "delivery-status"};

struct KeyedValue {
    std::string key;
    std::uint32_t value;
};

// A major type's names table and its lookup keys, sorted in byte order.
struct SubtypeTable {
    std::span<const char* const> names;
    std::vector<KeyedValue> keys;

    SubtypeTable(std::uint32_t major, std::span<const char* const> table,
                 std::initializer_list<std::pair<const char*, const char*>> extraKeys)
        : names(table) {
        for (std::uint32_t i = 0; i < names.size(); ++i) {
            std::string key(names[i]);
            std::transform(key.begin(), key.end(), key.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            keys.push_back({key, major * 4096 + i});
        }
        for (const auto& [name, key] : extraKeys) {
            // `name` is the key of the value named so; an entry whose name equals its own key
            // replaces that key (x-directory answers only to "x-directory2").
            for (std::uint32_t i = 0; i < names.size(); ++i) {
                if (std::strcmp(names[i], name) != 0) continue;
                auto& own = keys[i];
                if (std::string_view(key).starts_with(own.key) && key == own.key + "2")
                    own.key = key;
                else
                    keys.push_back({key, major * 4096 + i});
            }
        }
        std::sort(keys.begin(), keys.end(),
                  [](const KeyedValue& a, const KeyedValue& b) { return a.key < b.key; });
    }

    std::uint32_t Lookup(std::uint32_t major, ConstData text) const {
        const std::string_view wanted(reinterpret_cast<const char*>(text.begin()), text.Size());
        const auto found = std::lower_bound(
            keys.begin(), keys.end(), wanted,
            [](const KeyedValue& entry, std::string_view w) { return entry.key < w; });
        if (found != keys.end() && found->key == wanted) return found->value;
        return major * 4096 + static_cast<std::uint32_t>(names.size());
    }
};

const std::array<SubtypeTable, 7>& Tables() {
    static const std::array<SubtypeTable, 7> tables{
        SubtypeTable(0, textNames, {}),
        SubtypeTable(1, imageNames, {}),
        SubtypeTable(2, audioNames, {}),
        SubtypeTable(3, videoNames, {{"MPEG", "x-mpeg"}}),
        SubtypeTable(4, applicationNames,
                     {{"Mac-BinHex40", "x-hqx"},
                      {"PDF", "x-pdf"},
                      {"Zip", "x-zip"},
                      {"PKCS7-Signature", "x-pkcs7-signature"},
                      {"vnd.MS-Excel", "x-excel"},
                      {"x-Compress", "x-compressed"}}),
        SubtypeTable(5, multipartNames, {{"x-directory", "x-directory2"}}),
        SubtypeTable(6, messageNames, {}),
    };
    return tables;
}

constexpr const char* majorNames[] = {"text",        "image",     "audio",  "video",
                                      "application", "multipart", "message"};

} // namespace

MIMEMajorType::Type MIMEMajorType::Lookup(ConstData text) {
    const std::string_view wanted(reinterpret_cast<const char*>(text.begin()), text.Size());
    for (std::uint32_t i = 0; i < 7; ++i)
        if (wanted == majorNames[i]) return static_cast<Type>(i);
    return unrecognised;
}

const char* MIMEMajorType::Name() const {
    return type_ < unrecognised ? majorNames[type_] : nullptr;
}

MIMEType::Type MIMEType::Lookup(MIMEMajorType major, ConstData text) {
    if (major.Value() >= MIMEMajorType::unrecognised) return unrecognisedMajor;
    return static_cast<Type>(Tables()[major.Value()].Lookup(major.Value(), text));
}

const char* MIMEType::Name() const {
    const std::uint32_t major = type_ / 4096;
    const std::uint32_t position = type_ % 4096;
    if (major >= 7) return nullptr;
    const auto& names = Tables()[major].names;
    return position < names.size() ? names[position] : nullptr;
}
