// CaseMap: full Unicode case mapping of UTF-8 text through ICU, and the free ToUpper and ToLower
// that map with ICU's root locale, so that the result does not depend on any language's rules.
// Full mapping may change the length: "ß" upper-cases to "SS".
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <unicode/ucasemap.h>

#include <memory>

class CaseMap {
public:
    // Opens ICU case mapping for `locale` ("" or null: the root locale) with no options. Throws
    // ICUResult with the context "ucasemap_open" when ICU cannot open it.
    explicit CaseMap(const char* locale);
    CaseMap(const CaseMap&) = delete;
    CaseMap& operator=(const CaseMap&) = delete;
    ~CaseMap();

    // The mapped text. Throws ICUResult with the ICU function's name as context on failure.
    AutoUString<UTF8> ToLower(const UStringRef<UTF8>& text) const;
    AutoUString<UTF8> ToUpper(const UStringRef<UTF8>& text) const;

private:
    using MappingFunction = std::int32_t (*)(const UCaseMap*, char*, std::int32_t, const char*,
                                             std::int32_t, UErrorCode*);
    AutoUString<UTF8> Map(MappingFunction function, const char* functionName,
                          const UStringRef<UTF8>& text) const;

    struct CaseMapCloser {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    std::unique_ptr<UCaseMap, CaseMapCloser> map_;
};

// Language-independent full case mapping (a CaseMap for the root locale, used once). Owning
// strings convert to the view. Throw as CaseMap does.
AutoUString<UTF8> ToUpper(const UStringRef<UTF8>& text);
AutoUString<UTF8> ToLower(const UStringRef<UTF8>& text);
