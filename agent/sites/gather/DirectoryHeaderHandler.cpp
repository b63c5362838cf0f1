// The gather request lines and the reading of the gather response fields.
#include "agent/sites/gather/DirectoryHeaderHandler.h"

#include "agent/net/http/handlers/HeaderSearch.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLInfo.h"

#include <string>

namespace {

void AppendLine(CopiedUString<UTF8>& headers, const char* name, const UStringRef<UTF8>& value) {
    headers += StdToUTF8Ref(name);
    headers += value;
    headers += U8("\r\n");
}

void AppendNumberLine(CopiedUString<UTF8>& headers, const char* name, std::uint64_t value) {
    AppendLine(headers, name, StdToUTF8Ref(std::to_string(value)));
}

// Where the value of the first line starting with `name` begins, blanks skipped; null when no
// line starts with it.
const UTF8::Unit* DirectoryValueStart(const UStringRef<UTF8>& head, const char* name) {
    const UStringRef<UTF8> key = StdToUTF8Ref(name);
    const UTF8::Unit* at = FindAtLineStart(head, key);
    if (!at) return nullptr;
    const UTF8::Unit* p = at + key.SizeInUnits();
    while (p < head.end() && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

void ReadDirectoryText(const UStringRef<UTF8>& head, const char* name, CopiedUString<UTF8>& field) {
    const UTF8::Unit* p = DirectoryValueStart(head, name);
    if (!p) return;
    const UTF8::Unit* stop = p;
    while (stop < head.end() && *stop != 0 && *stop != '\r' && *stop != '\n')
        ++stop;
    field = CopiedUString<UTF8>(UStringRef<UTF8>(p, stop));
}

// Digits accumulate with the field's own wrap-around; the first other byte ends the number.
template <typename Number>
void ReadDirectoryNumber(const UStringRef<UTF8>& head, const char* name, Number& field) {
    const UTF8::Unit* p = DirectoryValueStart(head, name);
    if (!p) return;
    field = 0;
    for (; p < head.end() && *p >= '0' && *p <= '9'; ++p)
        field = static_cast<Number>(field * 10u + static_cast<Number>(*p - '0'));
}

} // namespace

void DirectoryHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    HeaderHandler::ProcessRequestHeader(headers);
    headers += U8("x_tarnel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n");
    if (clientSiteVersion != noClientSiteVersion)
        AppendNumberLine(headers, "x_tarnel_client_site_version: ", clientSiteVersion);
    if (!clientManyVersion.IsEmpty())
        AppendLine(headers, "x_tarnel_client_site_many_version: ", clientManyVersion.Ref());
    if (childSiteVersion != 0)
        AppendNumberLine(headers, "x_tarnel_child_site_version: ", childSiteVersion);
    if (!lastServerDate.IsEmpty())
        AppendLine(headers, "x_tarnel_last_server_date: ", lastServerDate.Ref());
    if (clientValid) headers += U8("x_tarnel_client_valid: true\r\n");
    if (deploymentSerialNumber != 0)
        AppendNumberLine(headers, "x_tarnel_deployment_serial_number: ", deploymentSerialNumber);
    if (!countsPresent) return;
    AppendNumberLine(headers, "x_tarnel_clientdevice_count: ", clientDeviceCount);
    AppendNumberLine(headers, "x_tarnel_mobile_count: ", mobileCount);
    AppendNumberLine(headers, "x_tarnel_server_count: ", serverCount);
    AppendNumberLine(headers, "x_tarnel_other_count: ", otherCount);
    AppendLine(headers, "x_tarnel_server_database: ", serverDatabase.Ref());
    AppendLine(headers, "x_tarnel_server_os: ", serverOs.Ref());
}

void DirectoryHeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& head) {
    HeaderHandler::ProcessResponseHeader(head);
    ReadDirectoryText(head, "x-tarnel-directory-server-date:", serverDate);
    ReadDirectoryNumber(head, "x-tarnel-directory-server-site-version:", serverSiteVersion);
    ReadDirectoryText(head, "x-zel-http-local-addr:", localAddress);
    ReadDirectoryText(head, "x-zelgather-diffsite-url:", diffsiteUrl);
    ReadDirectoryNumber(head, "x-zelgather-diffsite-size:", diffsiteSize);
    ReadDirectoryText(head, "x-zelgather-fullsite-url:", fullsiteUrl);
    ReadDirectoryNumber(head, "x-zelgather-fullsite-size:", fullsiteSize);
    ReadDirectoryText(head, "x-zelgather-mdirlist-url:", mdirlistUrl);
    ReadDirectoryText(head, "x-zelgather-alldiffs-url:", alldiffsUrl);
    ReadDirectoryText(head, "x-zelgather-single-fullsite-url:", singleFullsiteUrl);
    ReadDirectoryNumber(head, "x-zelgather-single-fullsite-size:", singleFullsiteSize);
}

AutoUString<UTF8> DirectoryHeaderHandler::MergeHostWithPath(const URL& requestURL,
                                                            const UStringRef<UTF8>& announced) {
    if (announced.IsEmpty()) return {};
    try {
        const URL announcedURL(announced);
        const URLInfo request(requestURL);
        const URLInfo info(announcedURL);
        URLBuilder builder;
        builder.Scheme(request.Scheme()).Authority(request.Authority()).Path(info.Path().UText());
        const URL merged = builder.Finish();
        return MakeUString(merged.UText());
    } catch (...) {
        return MakeUString(announced);
    }
}

AutoUString<UTF8> DirectoryHeaderHandler::GetFullsiteUrlString(const URL& requestURL) const {
    return MergeHostWithPath(requestURL, fullsiteUrl.Ref());
}

AutoUString<UTF8> DirectoryHeaderHandler::GetDiffsiteUrlString(const URL& requestURL) const {
    return MergeHostWithPath(requestURL, diffsiteUrl.Ref());
}

AutoUString<UTF8> DirectoryHeaderHandler::GetHttpLocalAddrString(const URL& requestURL) const {
    return MergeHostWithPath(requestURL, localAddress.Ref());
}
