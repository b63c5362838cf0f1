// ClientTranscode: the deployment's three character sets and the conversions between them and
// UTF-8. The report set is what the agent sends upstream, the content exchange set ("zqv") what
// the deployment's content is written in, the local set that of the computer's locale.
//
// Configure (once, on the main thread, after the settings store is usable and before the option
// cache is loaded) takes the report and content exchange names from the action site's masthead,
// then from the settings, and fixes the process-wide labels (ProcessEncodings.h). The converters
// open on the first use after it; an empty name opens ICU's default converter. A failed opening
// is remembered (GetInitResultString) and tried again by every later call.
//
// A conversion without a converter falls back to copying pure US-ASCII text under the set's
// label. Other text then cannot be converted: the call fails. Every failure of text that is not
// pure US-ASCII is handed to the user-interface manager's log (when it exists) and counted.
//
// Each converter keeps state while it works, so it is used under a lock of its own: any thread
// may convert.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <string>

class ClientTranscode {
public:
    enum GetErrorCountMode { KeepCount = 0, ResetCount = 1 };

    // Chooses the names and sets the process-wide labels; later calls do nothing.
    static void Configure();
    // Forgets the configuration, the converters, the last opening failure and the count, so that
    // a test can configure again.
    static void Reset();

    // "SUCCESS", or ICU's name of the error of the last failed opening.
    std::string GetInitResultString() const;
    // The open converter's standard name, else the configured name.
    std::string GetReportSetName() const;
    std::string GetZqvSetName() const;
    std::string GetLocalSetName() const;
    // Whether the set's converter is open and is not UTF-8.
    bool RequiredForReportAndUTF8() const;
    bool RequiredForZqvAndUTF8() const;
    bool RequiredForLocalAndUTF8() const;

    CharacterSetResult UTF8ToReport(const UStringRef<UTF8>& text,
                                    AutoUString<IANANamedTextEncoding>& out) const;
    CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                 AutoUString<UTF8>& out) const;
    CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>& text,
                                 AutoUString<IANANamedTextEncoding>& out) const;
    CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text, AutoUString<UTF8>& out) const;
    CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>& text, AutoUString<Local8Bit>& out) const;

    // Hands the failure's message to the user-interface manager's log, when it exists, and
    // counts it.
    void LogError(const CharacterSetResult& result) const;
    // The failures counted since the last reset; ResetCount starts the count again.
    unsigned long GetErrorCount(GetErrorCountMode mode) const;
};

void GetClientTranscodeReportSetName(std::string& out);
void GetClientTranscodeZqvSetName(std::string& out);
void GetClientTranscodeLocalSetName(std::string& out);
