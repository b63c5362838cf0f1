// One registration attempt: the request URL's query, the extra request lines, the transfer over
// TLS first with its clear-text fallback, and the reading of the answer (refusals, the computer-id
// value, the report sequence, the server identity and time, the versions, the authentication
// requirement, the commands and the relay chain).
#include "agent/control/ControlManager.h"
#include "agent/control/log/LogMessage.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relaycontrol/RelayControlVocabulary.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationAnswerValues.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RegistrationState.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>
#include <netinet/in.h>
#include <sstream>

struct TransportOutcome {
    TransportStatus status;
    std::string requestUrl;
};

namespace {

std::string Encoded(std::string_view text) {
    return UTF8ToStd(PercentEncodeUTF8(StdToUTF8Ref(text),
                                       RegistrationManager::Bug34879ByteSet(OptionsManager::The()))
                         .Ref());
}

void AddHeader(std::string& headers, std::string_view name, std::string_view value) {
    headers += name;
    headers += ": ";
    headers += UTF8ToStd(PercentEncodeUTF8(StdToUTF8Ref(value)).Ref());
    headers += "\r\n";
}

bool EqualsNoCase(const CopiedUString<UTF8>& value, std::string_view word) {
    const UStringRef<UTF8> text = value.Ref();
    return Ascii::EqualIgnoringCase(ConstData(text.begin(), text.SizeInUnits()), ConstData(word));
}

bool RegistrationStopRequested() {
    return RegistrationManager::Control().GetStopRequest();
}

RegistrationServices& Services() {
    return Registration();
}

// An expression's text, or nothing when it does not evaluate.
bool Evaluate(std::string_view expression, std::string& out) {
    out.clear();
    return Services().EvaluateRelevanceAsString(expression, out);
}

std::string GetMacAddressList() {
    std::string text;
    if (!Evaluate("concatenation \"_\" of elements of set of mac addresses of ipv4or6 interfaces "
                  "whose ( exists mac address of it and length of mac address of it = 17 ) of "
                  "adapters of network",
                  text))
        text.clear();
    return text;
}

bool IsVirtualOfHardware() {
    std::string text;
    return Evaluate("virtual of hardware", text) && text == "True";
}

std::string EncryptJsonUsingCaCert(std::string_view text) {
    const FileLocation certificate =
        OptionsManager::The().KeyStorageLocation().Child(U8("__ClientCACertificate.crt"));
    CloseOnExecInputFile probe(UTF8ToStd(certificate.PathRef()));
    if (!probe) return {};
    return Services().EncryptForCaCertificate(text);
}

std::string GetInfoOfClient(const WinVersion& minimumRelayLevel) {
    std::string text;
    if (!Evaluate("info of client", text)) return {};
    if (minimumRelayLevel == WinVersion::FromParts({0, 0, 0, 0}))
        return EncryptJsonUsingCaCert(text);
    return text;
}

void AddRegistrationSecurityHeaders(std::string& headers, std::uint64_t computerId,
                                    const WinVersion& minimumRelayLevel) {
    const std::string mac = GetMacAddressList();
    const std::string info = GetInfoOfClient(minimumRelayLevel);
    AddHeader(headers, UTF8ToStd(cDATA_MAC_HEADER), mac);
    AddHeader(headers, UTF8ToStd(cHARDWARE_TYPE_HEADER), IsVirtualOfHardware() ? "1" : "0");
    if (!info.empty()) AddHeader(headers, UTF8ToStd(cHARDWARE_INFO_HEADER), info);
    ClientAuthentication& authentication = ClientAuthentication::The();
    if (computerId != 0 && authentication.HaveAuthenticationCertificate())
        AddHeader(headers, UTF8ToStd(cSIGNATURE_HEADER), authentication.SignEndpointData(mac));
    Services().RelaySelectMessage(
        "Adding client identification headers to the registration request");
}

// Splits at ",", each piece trimmed, empty pieces kept.
std::vector<std::string> SplitTrimmed(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        pieces.push_back(TrimAsciiSpace(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

void AddAdapterFamily(std::string& url, const std::string& expression, std::string_view field,
                      std::size_t limit) {
    std::string text;
    if (!Evaluate(expression, text)) return;
    std::vector<std::string> entries = SplitTrimmed(text);
    if (!entries.empty() && entries.back().empty()) entries.pop_back();
    if (entries.size() > limit) entries.resize(limit);
    for (const std::string& entry : entries) {
        url += "&";
        url += field;
        url += "=";
        url += Encoded(entry);
    }
}

void AddWakeOnLANAdapterInfo(bool forwardingEnabled, std::string& url,
                             const std::string& subnetOverride) {
    const std::string flag = std::string(forwardingEnabled ? "1," : "0,") + "\"";
    std::string v4 = "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address "
                     "of it as string & \"_" +
                     flag;
    std::string v6 = "(mac address of it as string & \"^\" & cidr address of it & \"_" + flag;
    if (subnetOverride.empty()) {
        v4 += ") of ipv4 interfaces whose ( up of it and exists mac address of it and length of "
              "mac address of it = 17 and exists cidr string of it and exists address of it ) of "
              "network";
        v6 += ") of ipv6 interfaces whose ( exists mac address of it and length of mac address of "
              "it = 17 and exists cidr address of it ) of adapters whose ( up of it ) of network";
    } else {
        v4 += ") of ipv4 interfaces whose ( up of it and exists mac address of it and length of "
              "mac address of it = 17 and exists cidr string of it and exists address of it and "
              "(cidr string of it as string) = \"" +
              subnetOverride + "\") of network";
        v6 += ") of ipv6 interfaces whose ( exists mac address of it and length of mac address of "
              "it = 17 and exists cidr address of it and (cidr string of it as string) = \"" +
              subnetOverride + "\") of adapters whose ( up of it ) of network";
    }
    const std::size_t limit = subnetOverride.empty() ? 6 : 1;
    AddAdapterFamily(url, v4, UTF8ToStd(cADAPTER_INFO), limit);
    AddAdapterFamily(url, v6, UTF8ToStd(cADAPTER_INFO_IPV6), limit);
}

// The scheme and authority of a URL text ("" when it has no scheme).
bool SchemeAndAuthority(const std::string& url, std::string& scheme, std::string& authority) {
    const std::size_t mark = url.find("://");
    if (mark == std::string::npos || mark == 0) return false;
    scheme = url.substr(0, mark);
    const std::size_t end = url.find_first_of("/?#", mark + 3);
    authority =
        url.substr(mark + 3, end == std::string::npos ? std::string::npos : end - (mark + 3));
    return true;
}

std::string ReadAnswerFile(const FileLocation& location) {
    CloseOnExecInputFile file(UTF8ToStd(location.PathRef()));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void HandleReportSequence(const ComputerIdValue& value, ClientMeasureLogger& logger) {
    if (!value.reportPart) return;
    OptionsManager& options = OptionsManager::The();
    const std::uint32_t seq = value.sequence;
    if (value.reportFlag) {
        const std::uint32_t last = options.GetReportSequenceNumber() - 1;
        if (seq > last) {
            options.SetReportSequenceNumber(seq + 1);
            Services().SetRefreshPending();
            logger.Reset();
        } else if (seq < last && seq == 0) {
            Services().SetRefreshPending();
        } else if (seq < last) {
            if (value.partialStart != 0 &&
                options.GetLastFullReportSequenceNumber() >= value.partialStart) {
            } else {
                if (last <= seq + 1) options.SetReportSequenceNumber(seq + 2);
                Services().SetPartialRefresh(seq + 1);
            }
        }
    }
    logger.PurgeToMark(seq);
}

void HandlePersistentConnectionValue(const CopiedUString<UTF8>& valueText) {
    const std::uint64_t value = PersistentConnectionValue(UTF8ToStd(valueText.Ref()));
    if (value == 0) {
        Services().LogEntry("RegisterOnce: Client is entitled to open a persistent connection.");
        Services().PreparePersistentConnection();
        return;
    }
    Services().ClosePersistentConnection();
    static const char* const lines[] = {
        nullptr,
        "RegisterOnce: Client is not eligible for a persistent connection. It is connected to the "
        "root server or to the local relay, or the connected relay does not have persistent "
        "connection enabled.",
        "RegisterOnce: Client is not eligible for a persistent connection. The subnet information "
        "for this client cannot be retrieved.",
        "RegisterOnce: Client is not eligible for a persistent connection. It will be served by "
        "other clients in this subnet.",
        "RegisterOnce: Client is not eligible for a persistent connection. The relay reached the "
        "maximum number of persistent connections available."};
    Services().LogEntry(value <= 4 ? lines[value]
                                   : "RegisterOnce: Client is not eligible for a persistent "
                                     "connection.");
}

void OpenParentPersistentConnection(const RegistrationManager& manager, std::uint64_t id,
                                    AuthenticationHandler& handler) {
    OptionsManager& options = OptionsManager::The();
    Services().DebugMessage("RegisterOnce: PersistentConnection_OpenParent enabled");
    bool mainGather = false, relay = false, pellmarch = false;
    manager.HaveLocalServices(mainGather, relay, pellmarch);
    if (!relay && !pellmarch) return;
    try {
        std::string addrPort;
        options.GetRelaySelectAddrPort(addrPort);
        std::string port;
        const std::size_t colon = addrPort.find(':');
        if (colon != std::string::npos && addrPort.find(':', colon + 1) == std::string::npos)
            port = addrPort.substr(colon + 1);
        std::string url =
            "https://" + UTF8ToStd(IPAddressUnified::LocalLoopbackPreferredFamilyString(
                             options.GetIPFamilyPreferred(), false));
        if (!port.empty()) url += ":" + port;
        url += "/OpenPersistentConnection?computer-id=" + std::to_string(id);
        RIDezeviHeaderHandler headers(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")});
        const ClientAuthenticationSetter credentials(
            handler, ClientAuthentication::The().GetClientAuthenticationCredentials());
        const FileLocation target = TemporaryClientDataFileLocation(U8("opc"));
        const FileRemover remover(target);
        unsigned long long bytes = 0;
        const TransportStatus status =
            Transport::GetURL(URL(StdToUTF8Ref(url)), target, bytes, headers, handler, nullptr,
                              RegistrationStopRequested);
        Services().DebugMessage("RegisterOnce: OpenPersistentConnection request sent. Status: " +
                                UTF8ToStd(status.TransportStatusCodeAsText().Ref()));
    } catch (const std::exception& failure) {
        Services().DebugMessage(std::string("RegisterOnce: OpenPersistentConnection error:  ") +
                                failure.what());
    }
}

// An IPv4 peer reached through a dual-stack socket shows as "::ffff:a.b.c.d": name it by its
// IPv4 address, as the relay sees it.
void UnmapIPv4(sockaddr_storage& address, socklen_t& length) {
    if (address.ss_family != AF_INET6) return;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (!IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) return;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = v6->sin6_port;
    std::memcpy(&v4.sin_addr, &v6->sin6_addr.s6_addr[12], 4);
    std::memcpy(&address, &v4, sizeof v4);
    length = sizeof v4;
}

const WinVersion& ZeroVersion() {
    static const WinVersion zero = WinVersion::FromParts({0, 0, 0, 0});
    return zero;
}

} // namespace

void LogResponse(std::string_view body) {
    if (body.empty()) return;
    std::string line = "Response: ";
    for (char c : body)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    Services().LogEntry(line);
}

RegisterHeaderHandler::RegisterHeaderHandler(std::string extraHeaders)
    : RIDezeviHeaderHandler(
          U8("Tarnel ZELClient"),
          {U8("x-tarnel-ridezevi-computerid:"), U8("x-tarnel-clientregister-version:"),
           U8("x-tarnel-clientregister-status:"), U8("x-tarnel-server:"),
           U8("x-tarnel-localrelay-version:"), U8("x-zel-wakeonlan-adapterinfo:"),
           U8("x-tarnel-authenticating:"), U8("x-zel-command-forcerefresh:"),
           U8("x-zel-persistent-connection:"), U8("x-tarnel-ridezevi-relay-chain:")}),
      extraHeaders_(std::move(extraHeaders)) {}

void RegisterHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& request) {
    HeaderHandler::ProcessRequestHeader(request);
    request += StdToUTF8Ref(extraHeaders_);
}

void RegisterHeaderHandler::AddSocketAddress(CopiedUString<UTF8>& request, int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[1025] = {};
    char service[32] = {};
    std::string hostText;
    const bool named = ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (named) UnmapIPv4(address, length);
    if (named && ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host,
                               service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        hostText = host;
        request +=
            StdToUTF8Ref(UTF8ToStd(cPERSISTENTCONNECTION_ADDRESS) + ": " + hostText + "\r\n");
    }
    RegistrationManager::Control().SetConnectedAddress(hostText);
    Services().SetIfIndexFromSocket(hostText);
}

bool RegistrationManager::RegisterOnce(bool nameRelayControlServer, const URLPath& registrationUrl,
                                       bool& rejected, bool& forwardFailed, bool& badResponse,
                                       unsigned short minHops, unsigned short maxHops,
                                       ClientMeasureLogger& logger,
                                       AuthenticationHandler& handler) {
    RegistrationModuleState& state = RegistrationState();
    OptionsManager& options = OptionsManager::The();
    ControlManager& control = Control();
    rejected = false;
    const std::string registrationText = UTF8ToStd(registrationUrl.UText());
    Services().RelaySelectMessage("Attempt to register with " + registrationText);
    SaveLastKnownClockShift(GetApparentServerDate());
    if (registrationText.empty()) {
        Services().MissingRegistrationUrlMessage();
        return false;
    }
    const std::uint64_t computerId = options.ComputerId();
    std::uint32_t sequence = options.GetRegistrationCount();
    options.SetRegistrationCount(sequence + 1);
    control.Sleep(500, 250, true);
    if (computerId == 0) state.invalidateAndRegisterMe = false;

    std::string requestType;
    if (state.invalidateAndRegisterMe) {
        requestType = UTF8ToStd(cINVALIDATEANDREREGISTERME_STRING);
        sequence = 1;
        options.SetRegistrationCount(2);
    } else {
        requestType =
            UTF8ToStd(ServerUsesRegisterMe60() ? cREGISTERME60_STRING : cREGISTERME_STRING);
    }
    const OptionsManager::ReportEncryption encryption = options.GetReportEncryption();
    const bool encrypting = encryption == OptionsManager::EncryptionRequired ||
                            encryption == OptionsManager::EncryptionOptional;
    std::string url = registrationText;
    url += "?" + UTF8ToStd(cREQUESTTYPE_STRING) + "=" + requestType;
    url += "&" + UTF8ToStd(cCLIENTVERSION_STRING) + "=" + Encoded(cRegistrationClientVersion);
    url += "&" + UTF8ToStd(cBODY_STRING) + "=" + std::to_string(computerId);
    url += "&" + UTF8ToStd(cSEQUENCE_NUMBER) + "=" + std::to_string(sequence);
    url += "&" + UTF8ToStd(cMINRELAYVERSION_STRING) + "=" +
           Encoded(encrypting ? "7.1.1.0" : "6.0.0.0");
    url += "&" + UTF8ToStd(cCANHANDLEMVPINGS_STRING) + "=1";
    if (minHops > 0 && minHops < 255)
        url += "&" + UTF8ToStd(cMINHOPS_STRING) + "=" + std::to_string(minHops);
    if (maxHops > 0 && maxHops < 255)
        url += "&" + UTF8ToStd(cMAXHOPS_STRING) + "=" + std::to_string(maxHops);
    if (const auto siteUrl = Services().ActionSiteUrl()) {
        std::string scheme, authority;
        if (SchemeAndAuthority(*siteUrl, scheme, authority))
            url += "&" + UTF8ToStd(cROOT_STRING) + "=" + scheme + "://" +
                   Encoded(UTF8ToStd(PercentDecodeUTF8(StdToUTF8Ref(authority)).Ref()));
    }
    AddWakeOnLANAdapterInfo(options.GetWolForwardingEnabled(), url, options.GetWolSubnetOverride());

    const WinVersion minimumRelayLevel = control.MinimumSupportedRelay();
    std::string headers;
    std::string scheme, addrPort;
    options.GetActionSiteScheme(scheme);
    options.GetRelaySelectAddrPort(addrPort);
    if (nameRelayControlServer && !scheme.empty() && !addrPort.empty())
        headers +=
            UTF8ToStd(cRELAYCONTROLSERVER_HEADER) + ": " + scheme + "://" + addrPort + "\r\n";
    headers += UTF8ToStd(cDEPLOYMENTSERIALNUM_HEADER) + ": " +
               std::to_string(state.deploymentSerialNumber) + "\r\n";
    AddRegistrationSecurityHeaders(headers, computerId, minimumRelayLevel);
    if (options.GetPersistentConnectionEnabled()) {
        headers += UTF8ToStd(cPERSISTENTCONNECTION_HEADER) + ": 1\r\n";
        const std::string subnet = options.GetPersistentSubnetOverride();
        if (!subnet.empty())
            headers += UTF8ToStd(cPERSISTENTCONNECTION_SUBNET) + ": " + subnet + "\r\n";
    }
    AddHeader(headers, UTF8ToStd(cRELAYCHAIN_HEADER), "1");

    RegisterHeaderHandler answer(std::move(headers));
    const URL requestUrl{StdToUTF8Ref(url)};

    if (control.GetStopRequest()) return false;
    Services().LogEntry("RegisterOnce: Attempting secure registration with '" +
                        LogMessage::SubstituteUrlPrefix(url, true) + "'");
    if (!handler.ProxyHost().IsEmpty())
        Services().LogEntry("RegisterOnce: Register through proxy " +
                            UTF8ToStd(handler.ProxyHost()) + ":" +
                            std::to_string(handler.ProxyPort()));
    const FileLocation answerFile = TemporaryClientDataFileLocation(U8("irg"));
    const FileRemover remover(answerFile);
    ClientAuthenticationCredentials credentials =
        ClientAuthentication::The().GetClientAuthenticationCredentials();
    credentials.forceHttps = true;
    credentials.checkServer = true;
    // Clear text may be tried only when nothing on this side asks for TLS: a refusal of TLS can
    // come from anyone on the path.
    const bool clearTextAllowed =
        !options.GetAuthenticationRequired() && !options.GetForceHttpsOnRelayCommunication();
    TransportOutcome outcome{TransportStatus::Success(), url};
    {
        const ClientAuthenticationSetter secure(handler, std::move(credentials));
        unsigned long long bytes = 0;
        outcome.status = Transport::GetURL(requestUrl, answerFile, bytes, answer, handler, nullptr,
                                           RegistrationStopRequested);
        if (outcome.status.Code() == TransportStatus::StatusSocketHung)
            control.SetStopRequest(FatalCommunicationError);
        if (outcome.status.Code() == TransportStatus::StatusSSLProtocolNotSupported) {
            Services().LogEntry("RegisterOnce: Relay does not support secure registration.");
            if (!(minimumRelayLevel == ZeroVersion())) {
                Services().LogEntry("RegisterOnce: Current deployment "
                                    "'x-zel-minimum-supported-relay-level' masthead setting does "
                                    "not allow clear text registration.");
                rejected = true;
                return false;
            }
            if (!clearTextAllowed) {
                Services().LogEntry("RegisterOnce: Clear text registration not allowed by the "
                                    "agent's settings.");
                rejected = true;
                return false;
            }
            Services().LogEntry(
                "RegisterOnce: Registration backing off from SSL, attempting in clear text");
            const ClientAuthenticationSetter clear(handler, ClientAuthenticationCredentials());
            outcome.status = Transport::GetURL(requestUrl, answerFile, bytes, answer, handler,
                                               nullptr, RegistrationStopRequested);
            if (outcome.status.Code() == TransportStatus::StatusSocketHung)
                control.SetStopRequest(FatalCommunicationError);
        }
    }
    Services().DebugMessage("RegisterOnce: " + UTF8ToStd(handler.Scheme()) +
                            " authentication used");
    const std::string body = ReadAnswerFile(answerFile);
    return ReadRegistrationAnswer(outcome, answer, body, rejected, forwardFailed, badResponse,
                                  logger, handler);
}

bool RegistrationManager::ReadRegistrationAnswer(const TransportOutcome& outcome,
                                                 RegisterHeaderHandler& answer,
                                                 const std::string& body, bool& rejected,
                                                 bool& forwardFailed, bool& badResponse,
                                                 ClientMeasureLogger& logger,
                                                 AuthenticationHandler& handler) {
    RegistrationModuleState& state = RegistrationState();
    OptionsManager& options = OptionsManager::The();
    ControlManager& control = Control();
    RegistrationServices& services = Services();
    const std::string relayChain = UTF8ToStd(answer.Value(9).Ref());
    const TransportStatus& status = outcome.status;
    if (!status.GetSuccess()) {
        LogResponse(body);
        std::string line =
            "RegisterOnce: GetURL failed - " + UTF8ToStd(status.TransportStatusCodeAsText().Ref());
        if (!status.TransportStatusHelperText().IsEmpty())
            line += " - " + UTF8ToStd(status.TransportStatusHelperText());
        const std::string used = UTF8ToStd(status.TransformedUrl().UText());
        if (!used.empty()) line += " - registration url - " + used;
        services.LogEntry(line);
        ManageRelayChain("GetURL failed", false, false);
        return false;
    }
    Instant expected = GetApparentServerDate();
    const CopiedUString<UTF8>& statusValue = answer.Value(2);
    auto refuse = [&](const char* line) {
        LogResponse(body);
        if (line) services.LogEntry(line);
        ManageRelayChain(relayChain, false, false);
        return false;
    };
    if (EqualsNoCase(statusValue, UTF8ToStd(cINVALIDSEQUENCENUMBER_STRING))) {
        state.invalidateAndRegisterMe = true;
        return refuse("RegisterOnce: Server requests invalidation of my computer id.");
    }
    if (body.find("Error: unknown request type") != std::string::npos) {
        rejected = true;
        return refuse("RegisterOnce: Attempt to register with RegisterMe60 string led to error.  "
                      "Assuming pre-6.0 relay and rejecting.");
    }
    if (body.find("Error: Different Deployment") != std::string::npos) {
        rejected = true;
        return refuse("RegisterOnce: Response indicates relay is part of a different deployment.");
    }
    if (EqualsNoCase(statusValue, UTF8ToStd(cRELAYREJECTCLIENT_STRING))) {
        rejected = true;
        return refuse("RegisterOnce: Server rejects client.");
    }
    if (body.find("Error: (ForwardRegisterMe)") != std::string::npos) {
        forwardFailed = true;
        return refuse(nullptr);
    }
    if (EqualsNoCase(statusValue, UTF8ToStd(cMISSINGSIGNATURE_STRING))) {
        refuse("RegisterOnce: Server expects a signature.");
        if (!ClientAuthentication::The().HaveAuthenticationCertificate()) {
            services.LogEntry("Resetting computer ID");
            options.SetComputerId(0);
            control.SetSoftClientResetPending();
        }
        return false;
    }
    if (EqualsNoCase(statusValue, UTF8ToStd(cINVALIDSIGNATURE_STRING))) {
        refuse("RegisterOnce: Server failed to verify the signature. Resetting computer ID");
        options.SetComputerId(0);
        control.SetSoftClientResetPending();
        return false;
    }

    ComputerIdValue value;
    if (!ReadComputerIdValue(UTF8ToStd(answer.Value(0).Ref()), value)) {
        LogResponse(body);
        services.LogEntry("RegisterOnce: Bad response format");
        badResponse = true;
        ManageRelayChain(relayChain, false, false);
        return false;
    }
    HandleReportSequence(value, logger);
    options.SetListenPort(static_cast<std::uint16_t>(value.port), UTF8ToStd(answer.Value(5).Ref()));

    const ServerIdentity server = ReadServerIdentity(UTF8ToStd(answer.Value(3).Ref()));
    options.SetServerId(server.id);
    options.SetServerName(server.name);
    CorrectTime(answer, state.syncToServerTime, expected);

    const std::uint64_t storedId = options.ComputerId();
    const bool changed = value.id != storedId;
    if (changed) {
        services.SendComputerIdChangeNotice(std::to_string(value.id));
        services.LogEntry("Scheduling client reset; Computer id changed to " +
                          std::to_string(value.id));
        control.SetSoftClientResetPending();
    }
    state.serverVersionString = VersionText(UTF8ToStd(answer.Value(1).Ref()));
    state.relayVersionString = VersionText(UTF8ToStd(answer.Value(4).Ref()));
    options.SetRegistrationServerVersionString(state.serverVersionString);
    options.SetLastRelayVersionString(state.relayVersionString);
    control.Registered();
    services.NotifyRegistrationSuccess();
    std::string registered = "Registered";
    const std::string used = UTF8ToStd(status.TransformedUrl().UText());
    const std::string shown = used.empty() ? "" : LogMessage::SubstituteUrlPrefix(used, true);
    if (!shown.empty()) registered += " with url '" + shown + "'";
    services.LogEntry(registered);
    services.LogEntry("Registration Server version " + state.serverVersionString +
                      " , Relay version " + state.relayVersionString);
    std::string scheme, authority;
    options.SetRelayControlServer(
        SchemeAndAuthority(outcome.requestUrl, scheme, authority) ? authority : "");
    state.invalidateAndRegisterMe = false;

    const bool required = EqualsNoCase(answer.Value(6), "true");
    options.SetAuthenticationRequired(required);
    services.LogEntry(required ? "Relay requires client authentication."
                               : "Relay does not require authentication.");
    DoClientAuth(value.id, handler, changed);
    if (changed) options.SetComputerId(value.id);

    if (EqualsNoCase(answer.Value(7), "true")) {
        services.LogEntry("RegisterOnce: Server has detected a possible rollback and requests a "
                          "site gather and report refresh");
        control.gatherAllPending = true;
        services.SetRefreshPending();
    }
    if (options.GetPersistentConnectionEnabled()) HandlePersistentConnectionValue(answer.Value(8));
    ManageRelayChain(relayChain, true, options.IsLocalRelayOrServer() && changed);
    if (options.GetRelayPersistentConnectionEnabled())
        OpenParentPersistentConnection(*this, value.id, handler);
    return true;
}
