// The driver's debug-log lines. The debug log's message functions share their names with the stop
// reasons, so they are reached only from their own file.
#pragma once

#include <cstdint>
#include <string_view>

class FileLocation;
class OptionValues;

namespace ClientDebug {

// A line of level 1.
void Message(std::string_view text);
// EMsg's debug message (level 10) and verbose message (level 1000).
void DebugMessage(std::string_view text);
void VerboseMessage(std::string_view text);
// "Relay Authentication: " + text.
void RelayAuthentication(std::string_view text);
// "Relay Selection: " + text (+ value when not empty).
void RelaySelect(std::string_view text, std::string_view value);
void MastheadIncompatible();
// "New action site version {version}", or "... many version {many}" for a multi-part version.
void NewActionSiteVersion(std::uint32_t version, std::string_view many);
void MastheadInvalidSignature();
// A command handed to the loop, and a possible network connection event.
void NewCommandUsed(std::uint32_t command, std::uint32_t argument1, std::uint32_t argument2);
void ConnectionEvent();
void UnexpectedError();
// The debug log's detail level.
std::uint32_t LogDetail();
// Whether the detail level shows relay-selection and UDP lines.
bool RelaySelectMessagesEnabled();
bool UDPMessagesEnabled();
// Reads the debug log's detail level, size limit and file from the options.
void SetLogDetail(OptionValues& values);
// EMsg's debug message about a file and its post-report error line.
void DebugMessage(std::string_view text, const FileLocation& location);
void PostReportError(std::string_view text);

} // namespace ClientDebug
