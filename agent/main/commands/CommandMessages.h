// The acceptance of the action-site masthead as the agent's initialisation and enrolment load
// it, and the relay-authentication line of the debug log for the enrolment.
#pragma once

#include "agent/sites/masthead/Masthead.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <string_view>

void RelayAuthenticationMessage(std::string_view text);

// Loads the action-site masthead `file` into `masthead`, its relevance evaluated in the advice
// list's inspector context, and accepts it only as a verified, relevant action-site masthead
// with a gather URL; a refusal is reported through the debug log and gives false, with the
// reason in `why` when given. Errors of the reading pass on.
bool LoadActionSiteMasthead(Masthead& masthead, const FileLocation& file,
                            std::string* why = nullptr);
