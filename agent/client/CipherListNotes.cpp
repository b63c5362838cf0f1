// The start-up's cipher-list notes: a probe context of each kind, made by the same factory as the
// real ones, compared with what its connections can negotiate.
#include "agent/client/CipherListNotes.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/tls/TlsBinding.h"
#include "agent/net/http/tls/TlsCipherCoverage.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/webserver/config/HTTPServerConfigurationLoader.h"
#include "agent/webserver/net/AutoSSL_CTX.h"
#include "agent/webserver/net/SSLErrors.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ":") + name;
    return text;
}

TlsCipherCoverage OutgoingCoverage() {
    // The suites are read through the crypto binding, which must be the TLS library's own.
    if (!CryptoBindingMatchesTlsLibrary()) throw TLSLibraryMismatch();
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

// How many suites the context lists and, when it cannot use them all, which ones it cannot.
std::string CipherListNote(std::string_view kind, const TlsCipherCoverage& coverage) {
    const std::string head = "TLS cipher list of " + std::string(kind) + ": ";
    const std::string listed = std::to_string(coverage.listed.size());
    if (coverage.leftOut.empty()) return head + "all " + listed + " suites usable";
    return head + "the TLS settings leave " + std::to_string(coverage.leftOut.size()) + " of its " +
           listed + " suites unusable: " + Joined(coverage.leftOut);
}

void Note(std::string_view kind, const std::function<TlsCipherCoverage()>& coverage) {
    try {
        ClientDebug::DebugMessage(CipherListNote(kind, coverage()));
    } catch (const std::exception& error) {
        ClientDebug::DebugMessage("TLS cipher list of " + std::string(kind) +
                                  ": no context to check it: " + error.what());
    }
}

} // namespace

void NoteCipherListCoverage() {
    Note("outgoing HTTPS connections", OutgoingCoverage);
    Note("the peer server", PeerServerCoverage);
}
