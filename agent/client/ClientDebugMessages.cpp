// The driver's debug-log lines, apart from the stop reasons whose names they share.
#include "agent/client/ClientDebugMessages.h"

#include "agent/control/log/EMsg.h"

namespace ClientDebug {

void Message(std::string_view text) {
    EMsgLog::Log(text, 1);
}

void DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

std::uint32_t LogDetail() {
    return EMsg::GetLogDetail();
}

void VerboseMessage(std::string_view text) {
    ::VerboseMessage(text);
}

void RelayAuthentication(std::string_view text) {
    ::RelayAuthentication(text);
}

void RelaySelect(std::string_view text, std::string_view value) {
    if (value.empty())
        ::RelaySelect(text);
    else
        ::RelaySelect(text, value);
}

void MastheadIncompatible() {
    ::MastheadIncompatible();
}

void MastheadInvalidSignature() {
    ::MastheadInvalidSignature();
}

void NewActionSiteVersion(std::uint32_t version, std::string_view many) {
    ::NewActionSiteVersion(version, many);
}

void NewCommandUsed(std::uint32_t command, std::uint32_t argument1, std::uint32_t argument2) {
    ::NewCommandUsed(command, argument1, argument2);
}

void ConnectionEvent() {
    ::ConnectionEvent();
}

void UnexpectedError() {
    ::UnexpectedError();
}

bool RelaySelectMessagesEnabled() {
    return EMsg::GetRelaySelectMessageEnabled();
}

bool UDPMessagesEnabled() {
    return EMsg::GetUDPMessagesEnabled();
}

void SetLogDetail(OptionValues& values) {
    EMsg::SetLogDetail(values);
}

void DebugMessage(std::string_view text, const FileLocation& location) {
    ::DebugMessage(text, location);
}

void PostReportError(std::string_view text) {
    ::PostReportError(text);
}

} // namespace ClientDebug
