// The stamps and tags of the agent's site data: the record that names a site data file, the
// records that name its format version (the current one, also kept in the site database, and
// every older one still read), and the tags that mark its sections. On disk each stands as a
// text record (WriteUTF8File): "[", a big-endian 4-byte count of the text's bytes plus one, "]",
// the text and one NUL byte. A record read back matches a stamp only byte for byte.
#pragma once

#include "foundation/core/textview/UStringRef.h"

extern const UStringRef<UTF8> FILESTR_SITE;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_7;
// Also the version written when older site data is converted.
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_6;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_5;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_4;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_3;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_2;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_1;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_1_0;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_9;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_8;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_7;
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_6;
// The oldest version still read.
extern const UStringRef<UTF8> FILESTR_SITE_VERSION_1_0_5;
extern const UStringRef<UTF8> FILESTR_END;
extern const UStringRef<UTF8> FILESTR_LASTCOUNTEDTAG;
extern const UStringRef<UTF8> FILESTR_SITEFLAGSTAG;

// Whether `record` is `stamp`, byte for byte.
bool IsStamp(const UStringRef<UTF8>& record, const UStringRef<UTF8>& stamp);
