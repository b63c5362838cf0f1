// The cipher list of the agent's TLS connections.
#pragma once

namespace TLSCipherList {
inline constexpr const char* cBroaderCiphersCString = "HIGH:!ADH:!AECDH:!kDH:!kECDH:!PSK:!SRP";
} // namespace TLSCipherList
