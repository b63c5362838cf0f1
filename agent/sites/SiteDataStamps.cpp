// The texts of the site data stamps and tags.
#include "agent/sites/SiteDataStamps.h"

#include <cstring>

namespace {

// A view of a literal without its terminating byte. The literals live for the whole program.
template <std::size_t N>
UStringRef<UTF8> Stamp(const char (&text)[N]) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text);
    return UStringRef<UTF8>(begin, begin + N - 1);
}

} // namespace

const UStringRef<UTF8> FILESTR_SITE = Stamp(">Morvane Site Data File");
const UStringRef<UTF8> FILESTR_SITE_VERSION = Stamp(">Version 1.1.8");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_7 = Stamp(">Version 1.1.7");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_6 = Stamp(">Version 1.1.6");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_5 = Stamp(">Version 1.1.5");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_4 = Stamp(">Version 1.1.4");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_3 = Stamp(">Version 1.1.3");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_2 = Stamp(">Version 1.1.2");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_1 = Stamp(">Version 1.1.1");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_0 = Stamp(">Version 1.1.0");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_9 = Stamp(">Version 1.0.9");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_8 = Stamp(">Version 1.0.8");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_7 = Stamp(">Version 1.0.7");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_6 = Stamp(">Version 1.0.6");
const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_5 = Stamp(">Version 1.0.5");
const UStringRef<UTF8> FILESTR_END = Stamp(">End");
const UStringRef<UTF8> FILESTR_LASTCOUNTEDTAG = Stamp(">LastCountedtag");
const UStringRef<UTF8> FILESTR_SITEFLAGSTAG = Stamp(">SiteFlagsTag");

bool IsStamp(const UStringRef<UTF8>& record, const UStringRef<UTF8>& stamp) {
    return record.SizeInUnits() == stamp.SizeInUnits() &&
           std::memcmp(record.begin(), stamp.begin(), stamp.SizeInUnits()) == 0;
}
