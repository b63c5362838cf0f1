// The agent's layer of the server configuration: the settings that the agent exposes as options
// overwrite the built-in defaults of an HTTPServerConfiguration. The loader reads the option
// cache and nothing else; the server manager sets the port, the document root and the
// certificate and key files after it.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

// A loader of server settings for one component (the agent passes "ZELClient"). Load runs the
// component's LoadImplementation.
template <class Implementation>
class BasicHTTPServerConfigurationLoader {
public:
    explicit BasicHTTPServerConfigurationLoader(const UStringRef<UTF8>& componentName)
        : componentName_(componentName) {}

    void Load(HTTPServerConfiguration& configuration) const {
        static_cast<const Implementation&>(*this).LoadImplementation(configuration);
    }
    UStringRef<UTF8> ComponentName() const { return componentName_.Ref(); }

private:
    CopiedUString<UTF8> componentName_;
};

class ClientHTTPServerConfigurationLoader
    : public BasicHTTPServerConfigurationLoader<ClientHTTPServerConfigurationLoader> {
public:
    using BasicHTTPServerConfigurationLoader::BasicHTTPServerConfigurationLoader;

    // Overwrites, from the option cache and in this order: `enabled` (the peer cache on and not
    // passive), `maxConnections` (the larger of the connection limit and twice the download
    // limit), `hostName`, `maxRequestLineLength`, both time-outs (seconds as microseconds),
    // `useTLS` false, `tls12Only` true, `allowPlainHTTP` false, `throttleKBPS`,
    // `bindAddressList`, `useKeepAlive` and `maxActiveFileDownloads` (the download limit). The
    // other members keep their values. The option cache's failures pass through.
    void LoadImplementation(HTTPServerConfiguration& configuration) const;
};
