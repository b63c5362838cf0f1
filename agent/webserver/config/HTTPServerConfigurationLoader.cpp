// The agent's options behind the server's settings, by their ids in the option cache.
#include "agent/webserver/config/HTTPServerConfigurationLoader.h"

#include "agent/settings/options/OptionCache.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr BooleanOptionId cVornhiveEnabled = 54;   // _ZELClient_Vornhive_Enabled
constexpr BooleanOptionId cVornhiveIsPassive = 55; // _ZELClient_Vornhive_IsPassive
constexpr BooleanOptionId cUseKeepAlive = 62;      // _ZELClient_HTTPServer_UseKeepAlive
constexpr NumericOptionId cMaxActiveFileDownloads =
    101;                                               // _ZELClient_Vornhive_MaxActiveFileDownloads
constexpr NumericOptionId cMaxConnections = 105;       // _ZELClient_HTTPServer_MaxConnections
constexpr NumericOptionId cMaxRequestLineLength = 106; // _ZELClient_HTTPServer_MaxRequestLineLength
constexpr NumericOptionId cReadTimeOut = 107;          // _ZELClient_HTTPServer_ReadTimeOut
constexpr NumericOptionId cWriteTimeOut = 108;         // _ZELClient_HTTPServer_WriteTimeOut
constexpr NumericOptionId cThrottleKBPS = 109;         // _ZELClient_HTTPServer_ThrottleKBPS
constexpr StringOptionId cHostName = 55;               // _ZELClient_HTTPServer_HostName
constexpr StringOptionId cBindAddressList = 56;        // _ZELClient_HTTPServer_BindAddressList

TimeInterval SecondsOption(NumericOptionId id) {
    return TimeInterval(static_cast<std::int64_t>(GetOptionValueNumeric(id)) * 1000000);
}

} // namespace

void ClientHTTPServerConfigurationLoader::LoadImplementation(
    HTTPServerConfiguration& configuration) const {
    configuration.enabled =
        GetOptionValueBoolean(cVornhiveEnabled) && !GetOptionValueBoolean(cVornhiveIsPassive);
    const std::uint32_t maxConnections = GetOptionValueNumeric(cMaxConnections);
    const std::uint32_t maxDownloads = GetOptionValueNumeric(cMaxActiveFileDownloads);
    configuration.maxConnections = std::max(maxConnections, std::uint32_t(maxDownloads * 2));
    configuration.hostName = GetOptionValueString(cHostName);
    configuration.maxRequestLineLength = GetOptionValueNumeric(cMaxRequestLineLength);
    configuration.readTimeout = SecondsOption(cReadTimeOut);
    configuration.writeTimeout = SecondsOption(cWriteTimeOut);
    configuration.useTLS = false;
    configuration.tls12Only = true;
    configuration.allowPlainHTTP = false;
    configuration.throttleKBPS = GetOptionValueNumeric(cThrottleKBPS);
    configuration.bindAddressList = GetOptionValueString(cBindAddressList);
    configuration.useKeepAlive = GetOptionValueBoolean(cUseKeepAlive);
    configuration.maxActiveFileDownloads = maxDownloads;
}
