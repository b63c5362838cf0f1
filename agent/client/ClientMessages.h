// The debug-log messages of the agent's initialisation and of the sites from the masthead. Kept
// apart from the stop reasons, whose names the debug log's message functions share.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>
#include <string_view>

namespace ClientMessages {

void DebugLine(std::string_view text);
// The site map's messages: (category, message, level).
void GenericLine(const UStringRef<UTF8>& category, const UStringRef<UTF8>& message,
                 std::uint32_t level);
void Running();
void FailedToLoadActionSite();
void FailedToLoadSite(std::string_view site, std::string_view url);
void MastheadNotRelevant();
void MastheadNotRelevant(std::string_view site, std::string_view url);
void MastheadIncompatible();
void MastheadInvalidSignature();
void MastheadInvalidSignature(std::string_view text);
void MastheadLoadFailure();
void ReplaceMastheadFailed();
// The report of a failed site update or creation, by the failure's kind: called inside a catch
// block, it rethrows the failure in flight to tell its kind.
void ReportSiteFailure();

} // namespace ClientMessages
