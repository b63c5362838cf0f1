// Sites from mastheads: the general entry that subscribes or updates the site a masthead file
// describes, the sites derived from the action-site masthead (operator, mailbox and custom sites),
// and the hand-over of the action-site masthead's deployment parameters to the rest of the agent.
// Main thread only.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class Masthead;
class Site;

// Subscribes the site of the masthead at `file`, or updates the existing site it belongs to (found
// by its retired URLs first, then its gather URL). With `actionSite` clear, a masthead of the
// current action site replaces the action masthead. Null when nothing was added or updated: an
// unparsable or irrelevant masthead, a refused second action site, a failed replacement, or a file
// or format error (reported in the debug log; a half-made site is removed).
Site* AddSiteFromMasthead(const FileLocation& file, bool actionSite);
// The same for a masthead already parsed from `file` and found relevant: the masthead reader
// names no retired URLs, a caller that knows the site's former URLs adds them first.
Site* AddSiteFromParsedMasthead(const FileLocation& file, const Masthead& masthead,
                                bool actionSite);

// False until the agent's initialisation succeeded; the start-up sets it. While it is false, new
// operator sites ask for a full report.
extern bool isClientInitialized;
// The site of operator `operatorNumber` from the action-site masthead at `file`: the existing one
// untouched, or a new one (a full report asked for only before the agent is initialised).
Site* AddOperatorSiteFromMasthead(const FileLocation& file, const UStringRef<UTF8>& operatorName,
                                  std::uint32_t operatorNumber);
// The mailbox site of computer `computerId` from the action-site masthead at `file`: the existing
// one untouched, or a new one (never asking for a full report).
Site* AddMailboxSiteFromMasthead(const FileLocation& file, std::uint64_t computerId);
// The custom site `name` from the action-site masthead at `file`, as the custom-site resolution
// subscribes it: the existing one untouched, or a new one, logged, with the masthead's gather
// period (a full report asked for only before the agent is initialised). BadActionsiteURL and
// BadSiteTag pass to the caller.
Site* AddCustomSiteFromActionMasthead(const FileLocation& file, const UStringRef<UTF8>& name);
// Pushes the action-site masthead's deployment parameters into the registration, control and
// options services; schedules a restart when its content or report encoding differs from the one in
// use; pauses the fast-query and HTTPS server workers so that they take the new settings.
void TransferActionSiteMastheadInformation(const Masthead& masthead);
