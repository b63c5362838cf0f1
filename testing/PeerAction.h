// The action that peer-sharing tests and benchmarks share: action 100 prefetches "got.bin" by its
// SHA-256 and size and copies it to /var/opt/ZELTest/got.bin, relevant while that copy is missing;
// the action site that holds it, as zeldeploy's content; and the relay's fetches of its file.
#pragma once

#include "testing/LoopbackRelay.h"

#include <cstddef>
#include <string>

namespace Testing {

// Action 100's content message for a file of the given SHA-256 and size.
std::string PrefetchActionMessage(const std::string& sha256, std::size_t size);

// An action site holding one content message.
std::string ActionSiteContent(const std::string& message);

// A request the relay answered for the action's file, by its ordinal or by its hash.
bool IsPrefetchFileRequest(const RelayRequest& request);

} // namespace Testing
