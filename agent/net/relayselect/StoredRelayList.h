// The relay list the deployment stores in the agent's data folder ("Relays.dat"): a DNS reply
// message that relay selection reads its candidates from.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/filelocation/FileLocation.h"

// The name of the stored relay list in the data folder.
inline constexpr const char* cStoredRelayListName = "Relays.dat";

// Reads the whole file into `buffer`'s room and moves its cursor past the bytes read; the caller
// sizes the room to the file. Raises the read's error when the file does not read, and
// DataTooSmall when it holds more bytes than the room (it grew since it was sized): a cut reply
// is never handed on. The bytes read before either error stay in the room, the cursor unmoved.
void GetZELAgentDNSReply(const FileLocation& file, Buffer& buffer);
