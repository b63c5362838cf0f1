// The relay chain: the relays a registration passed through, as the answer names them, with this
// agent's own node(s) appended, one line per attempt in the day's file of the relay-chain folder;
// and the question to the parent relay whether the whole chain takes a refreshable client.
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relaycontrol/RelayControlVocabulary.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "files/storage/StoragePath.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/textview/StdTextViews.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string RelayChainPath(const FileLocation& folder, const Instant& now) {
    const std::time_t seconds = static_cast<std::time_t>(now.Microseconds() / 1000000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char name[32];
    std::strftime(name, sizeof name, "%Y%m%d.txt", &local);
    return UTF8ToStd(folder.PathRef()) + "/" + name;
}

// Appends the line in one write, so that a second writer's lines never interleave with it.
void AppendRelayChainLine(const std::string& path, const std::string& line) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    const ssize_t written = ::write(descriptor, line.data(), line.size());
    const int error = errno;
    ::close(descriptor);
    if (written != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

bool StopRequested() {
    return RegistrationManager::Control().GetStopRequest();
}

} // namespace

RelayChainMessage::RelayChainMessage() : computerName_(Registration().ComputerName()) {}

std::string RelayChainMessage::RelayChainNode(std::string_view tag,
                                              std::uint64_t computerId) const {
    std::string node(tag);
    node += UTF8ToStd(cRELAYCHAIN_DIVIDER_NODE);
    node += std::to_string(computerId);
    node += UTF8ToStd(cRELAYCHAIN_COMPUTER_NAME_OPEN);
    node += computerName_;
    node += UTF8ToStd(cRELAYCHAIN_COMPUTER_NAME_CLOSE);
    return node;
}

std::string RegistrationManager::RelayChainText(std::string_view relayChain, bool asRelay,
                                                std::uint64_t computerId,
                                                const RelayChainMessage& names) {
    if (relayChain.empty()) return "N/A";
    std::string text(relayChain);
    if (asRelay) {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0)
            throw std::runtime_error("relay chain without a node to replace");
        text.erase(colon - 1);
        text += names.RelayChainNode(UTF8ToStd(cRELACHAIN_NODE_RELAY), computerId);
    }
    text += UTF8ToStd(cRELAYCHAIN_DIVIDER);
    text += names.RelayChainNode(UTF8ToStd(cRELACHAIN_NODE_CLIENT), computerId);
    return text;
}

void RegistrationManager::ManageRelayChain(std::string_view relayChain, bool succeeded,
                                           bool asRelay) {
    try {
        OptionsManager& options = OptionsManager::The();
        const FileLocation& folder = StoragePath::CreateRelayChainLocation();
        Log::CleanUpDirectoryByDate(folder, ".txt", options.GetRelayChainDays());
        const std::string path = RelayChainPath(folder, Instant::Now());
        std::string line;
        Log::TimestampStartMsg(line);
        line += UTF8ToStd(cRELAYCHAIN_DIVIDER);
        line += UTF8ToStd(succeeded ? cRELAYCHAIN_SUCCESS : cRELAYCHAIN_FAIL);
        line += UTF8ToStd(cRELAYCHAIN_DIVIDER);
        line += RelayChainText(relayChain, asRelay, options.ComputerId(), RelayChainMessage());
        line += "\n";
        AppendRelayChainLine(path, line);
    } catch (const std::exception& failure) {
        Registration().DebugMessage(std::string("RelayChain: Unexpected error:  ") +
                                    failure.what());
    } catch (...) {
        Registration().DebugMessage("RelayChain: Unexpected error:  unknown exception");
    }
}

bool RegistrationManager::WholeRelayChainCanHandleRefreshableClient(
    AuthenticationHandler& handler) {
    const ClientAuthenticationSetter credentials(
        handler, ClientAuthentication::The().GetClientAuthenticationCredentials());
    URL base;
    OptionsManager::The().GetBaseRelayUrl(base);
    std::string text = UTF8ToStd(base.UText());
    if (!text.empty() && text.back() != '/') text += "/";
    text += "relay-chain-version?Version=10.0.7";
    RIDezeviHeaderHandler headers(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")});
    const FileLocation target = TemporaryClientDataFileLocation(U8("rcv"));
    const FileRemover remover(target);
    unsigned long long bytes = 0;
    const TransportStatus status = Transport::GetURL(URL(StdToUTF8Ref(text)), target, bytes,
                                                     headers, handler, nullptr, StopRequested);
    if (!status.GetSuccess()) {
        if (status.Code() == TransportStatus::StatusSocketHung)
            Control().SetStopRequest(FatalCommunicationError);
        return false;
    }
    return UTF8ToStd(headers.HeaderResult(1).Ref()) == "1";
}
