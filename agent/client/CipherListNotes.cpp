// The start-up's cipher-list notes: a probe context of each kind, made by the same factory as the
// real ones, compared with what its connections can negotiate.
#include "agent/client/CipherListNotes.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/webserver/config/HTTPServerConfigurationLoader.h"
#include "agent/webserver/net/AutoSSL_CTX.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <exception>
#include <functional>

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ":") + name;
    return text;
}

TlsCipherCoverage OutgoingCoverage() {
    const AutoSSL_CTX context(NewOutgoingContext(false, OptionsManager::The().GetRequireTLS12()));
    if (!context) throw OpenSSLError();
    return CipherCoverageOf(context.Get());
}

TlsCipherCoverage PeerServerCoverage() {
    HTTPServerConfiguration configuration;
    configuration.SetDefaults();
    ClientHTTPServerConfigurationLoader(U8("ZELClient")).Load(configuration);
    const AutoSSL_CTX context = CreateSSLContext(configuration.tls12Only);
    return CipherCoverageOf(context.Get());
}

void Note(std::string_view kind, const std::function<TlsCipherCoverage()>& coverage) {
    try {
        const std::string line = CipherListNote(kind, coverage());
        if (!line.empty()) ClientDebug::DebugMessage(line);
    } catch (const std::exception& error) {
        ClientDebug::DebugMessage("TLS: no context of " + std::string(kind) +
                                  " to check its cipher list: " + error.what());
    }
}

} // namespace

std::string CipherListNote(std::string_view kind, const TlsCipherCoverage& coverage) {
    if (coverage.leftOut.empty()) return {};
    return "TLS: the system's TLS settings leave " + std::to_string(coverage.leftOut.size()) +
           " of the " + std::to_string(coverage.listed.size()) + " suites of the cipher list of " +
           std::string(kind) + " unusable: " + Joined(coverage.leftOut);
}

void NoteCipherSuitesLeftOut() {
    Note("outgoing HTTPS connections", OutgoingCoverage);
    Note("the peer server", PeerServerCoverage);
}
