// The offer manager's lines in the agent's debug log. Kept apart from the other services: the
// debug log's declarations share names with the control manager's stop reasons.
#pragma once

#include <string_view>

void OfferDebugMessage(std::string_view text);
