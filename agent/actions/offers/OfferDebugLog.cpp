// The offer manager's debug lines through the agent's debug log.
#include "agent/actions/offers/OfferDebugLog.h"

#include "agent/control/log/EMsg.h"

void OfferDebugMessage(std::string_view text) {
    DebugMessage(text);
}
