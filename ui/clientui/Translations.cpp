// Choosing and reading the translation files, and linking them into the format override context.
#include "ui/clientui/Translations.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/transcoding/LocalString.h"

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint64_t cLargestTranslationFile = 0xffffffffULL;

UStringRef<UTF8> Utf8View(const SizedAutoArray<unsigned char>& bytes) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(bytes.begin());
    return UStringRef<UTF8>(begin, begin + bytes.Size());
}

} // namespace

bool IsPlainSupportFileName(const FileName& name) {
    if (name.IsEmpty() || name.IsBinary()) return false;
    const UStringRef<UTF8> text = name.NameURef();
    const std::string_view view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    return view != "." && view != ".." && view.find('/') == std::string_view::npos &&
           view.find('\0') == std::string_view::npos;
}

SizedAutoArray<unsigned char> GrabFileContents(const FileLocation& location) {
    const FileReadingPath path(location, false);
    const std::uint64_t length = path.Length();
    if (length > cLargestTranslationFile) throw RequiredValueWouldOverflow();
    SizedAutoArray<unsigned char> contents =
        CreateArray<unsigned char>(static_cast<std::size_t>(length));
    if (length == 0) return contents;
    FileReader reader(path, 0);
    reader >> Data(contents.begin(), static_cast<std::size_t>(length));
    return contents;
}

SizedAutoArray<unsigned char> GetArrayFromString(const std::string& text) {
    SizedAutoArray<unsigned char> contents = CreateArray<unsigned char>(text.size());
    if (!text.empty()) std::memcpy(contents.begin(), text.data(), text.size());
    return contents;
}

FormatFile::FormatFile(const FileLocation& location, const UStringRef<UTF8>& name)
    : contents_(GrabFileContents(location)) {
    Parse(name);
}

FormatFile::FormatFile(const std::string& text, const UStringRef<UTF8>& name)
    : contents_(GetArrayFromString(text)) {
    Parse(name);
}

void FormatFile::Parse(const UStringRef<UTF8>& name) {
    overrides_.emplace(FileContents(), name);
}

UStringRef<UTF8> FormatFile::FileContents() const {
    return Utf8View(contents_);
}

bool LanguageStringsOf(const std::string& name, std::string& localeName,
                       std::string& languageName) {
    if (name.empty() || name == "C" || name == "POSIX") return false;
    localeName = name.substr(0, name.find('.'));
    const std::size_t underscore = localeName.find('_');
    if (underscore != std::string::npos) languageName = localeName.substr(0, underscore);
    return true;
}

bool DetermineLanguageStrings(std::string& localeName, std::string& languageName) {
    const char* name = std::setlocale(LC_CTYPE, "");
    return LanguageStringsOf(name != nullptr ? name : "", localeName, languageName);
}

void TranslationOverrides::LoadTranslationOverrides(const FileLocation& baseDirectory,
                                                    const InitializationInfo& info,
                                                    bool& international) {
    std::string localeName;
    std::string languageName;
    if (info.settings.useLocale && DetermineLanguageStrings(localeName, languageName))
        international = true;
    const AutoUString<UTF8> locale = Convert<AutoUString<UTF8>, std::string>(localeName);
    const AutoUString<UTF8> language = Convert<AutoUString<UTF8>, std::string>(languageName);
    const FileTransfer* localized = info.LocalizedBrandTranslation(locale.Ref(), language.Ref());
    const FileTransfer* brand = info.BrandTranslation();
    const FileTransfer* general = info.GeneralLocalization(locale.Ref(), language.Ref());
    // Only a file the program wrote into its base directory is read back.
    const auto add = [&](const FileTransfer* file) {
        if (file == nullptr || !IsPlainSupportFileName(file->name)) return false;
        AddTranslationFile(baseDirectory.Child(file->name.NameURef()));
        return true;
    };
    if (!add(localized)) add(brand);
    add(general);
}

void TranslationOverrides::AddTranslationFile(const FileLocation& location) {
    SharingPtr<FormatFile> file(new FormatFile(location, UStringRef<UTF8>()));
    SharingPtr<FormatOverrideScope> scope(
        new FormatOverrideScope(file->Overrides(), GlobalFormatOverrideContext()));
    formatFiles_.push_back(file);
    formatOverrides_.push_back(scope);
}

void TranslationOverrides::Clear() {
    // The scopes first: the sets they link live in the files.
    formatOverrides_.clear();
    formatFiles_.clear();
}
