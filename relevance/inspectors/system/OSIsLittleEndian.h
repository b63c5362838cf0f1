// The host's byte order.
#pragma once

// True when the host stores integers least significant byte first.
bool OSIsLittleEndian();
