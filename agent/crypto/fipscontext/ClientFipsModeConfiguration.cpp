// The FIPS mode configuration from the client setting and the action site's masthead.
#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"

#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"
#include "agent/settings/NamedSettingStores.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/fileio/UnixFileItem.h"

namespace {

// The header set's version mode for readers that only probe header values.
constexpr std::uint32_t cMastheadMode = 2;

} // namespace

FipsModeConfiguration ClientFipsModeConfiguration(bool mastheadRequiresFips) {
    bool found = false;
    const AutoUString<UTF8> value =
        ZELClientSettingStore().GetString(U8("_ZELClient_Cryptography_FipsMode"), found);
    if (found) {
        const UStringRef<UTF8> text = value.Ref();
        const ConstData bytes(text.begin(), text.SizeInUnits());
        if (Ascii::EqualIgnoringCase(bytes, ConstData("required"))) return FipsEnabledBySetting;
        if (Ascii::EqualIgnoringCase(bytes, ConstData("none"))) return FipsDisabledBySetting;
    }
    return mastheadRequiresFips ? FipsEnabledByMasthead : FipsDisabledByDefault;
}

FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) {
    UnixPlatform::FileItem item;
    const bool isFile = item.Lookup(masthead) == 0 && item.IsFile();
    return ClientFipsModeConfiguration(isFile && MastheadRequiresFIPSCryptography(masthead));
}

bool MastheadRequiresFIPSCryptography(const FileLocation& masthead) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    ReadMastheadHeaders(masthead, maker(headers, cMastheadMode));
    return headers.requireFIPSCryptography != 0;
}
