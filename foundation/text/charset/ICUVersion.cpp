// The version of the ICU library the process runs with, as ICU itself prints it.
#include "foundation/text/charset/ICUVersion.h"

#include <unicode/uversion.h>

std::string GetICUVersion() {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return text;
}
