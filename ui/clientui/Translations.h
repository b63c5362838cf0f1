// The translations of XZELClientUI: the translation files among the initialisation's support
// files that fit the user's locale, each read whole into a FormatFile and linked into the
// process-wide format override context, so that every fixed text the program formats comes out
// translated. At most two files are active: the brand translation for the locale (else the
// plain brand translation), then the general translation for the locale, which wins for a key
// both hold.
#pragma once

#include "agent/ui/messages/InitializationInfo.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/io/net/SizedAutoArray.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"

#include <optional>
#include <string>
#include <vector>

// A support file lands in the base directory only under a name of one path element.
bool IsPlainSupportFileName(const FileName& name);

// The whole file at `location`, in an array of exactly its length. Throws the file error when it
// cannot be opened or read, and RequiredValueWouldOverflow for a file of 2^32 bytes or more.
SizedAutoArray<unsigned char> GrabFileContents(const FileLocation& location);
// An owned copy of the bytes of `text`.
SizedAutoArray<unsigned char> GetArrayFromString(const std::string& text);

// A translation file in memory: its bytes and the override set parsed from them, which points
// into them; neither copied nor moved.
class FormatFile {
public:
    FormatFile(const FileLocation& location, const UStringRef<UTF8>& name);
    FormatFile(const std::string& text, const UStringRef<UTF8>& name);
    FormatFile(const FormatFile&) = delete;
    FormatFile& operator=(const FormatFile&) = delete;

    UStringRef<UTF8> FileContents() const;
    const FormatOverrideSet& Overrides() const { return *overrides_; }

private:
    void Parse(const UStringRef<UTF8>& name);

    SizedAutoArray<unsigned char> contents_;
    std::optional<FormatOverrideSet> overrides_;
};

// The locale name and the language name of a locale name as setlocale returns it: none for "",
// "C" and "POSIX" (false); otherwise the name without its code set ("fr_FR.ISO8859-1" gives
// "fr_FR") and, when that holds a "_", the part before it ("fr").
bool LanguageStringsOf(const std::string& name, std::string& localeName, std::string& languageName);
// Sets LC_CTYPE from the environment and takes the names of that locale (LanguageStringsOf):
// true when the locale is usable for translations. Both outputs are passed in empty.
bool DetermineLanguageStrings(std::string& localeName, std::string& languageName);

class TranslationOverrides {
public:
    TranslationOverrides() = default;
    ~TranslationOverrides() { Clear(); }
    TranslationOverrides(const TranslationOverrides&) = delete;
    TranslationOverrides& operator=(const TranslationOverrides&) = delete;

    // Activates the translation files that `info` names for the locale (for none when its
    // settings do not ask to use the locale: then only the plain brand translation); they were
    // written into `baseDirectory` under their names. Sets `international` when the locale is
    // usable. A file that cannot be read throws its error.
    void LoadTranslationOverrides(const FileLocation& baseDirectory, const InitializationInfo& info,
                                  bool& international);
    // Reads one translation file and links it in front of those active.
    void AddTranslationFile(const FileLocation& location);
    // Unlinks every file: the built-in texts serve again.
    void Clear();

    std::size_t ActiveFiles() const { return formatFiles_.size(); }

private:
    std::vector<SharingPtr<FormatFile>> formatFiles_;
    std::vector<SharingPtr<FormatOverrideScope>> formatOverrides_;
};
