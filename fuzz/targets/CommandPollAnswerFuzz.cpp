// Fuzz target: arbitrary bytes as a command-poll answer, given to the command-poll handler whole
// and then to one handler as two texts cut where the first two bytes choose (as a head and then a
// body). Every recorded command must have a version from 1 to 4294967295 and a site name that is
// a piece of its text without line ends, and a command recorded with the flag must have set the
// handler's flag.
#include "agent/net/relaycontrol/CommandPollHeaderHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Reading {
    std::list<GatherCommand> commands;
    bool flagSeen = false;
};

Reading Read(const std::string& text) {
    Reading reading;
    CommandPollHeaderHandler handler(reading.commands);
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(text));
    reading.flagSeen = handler.HasSiteVersionSeen();
    return reading;
}

void Check(const Reading& reading, const std::string& text) {
    bool anyFlagged = false;
    for (const GatherCommand& command : reading.commands) {
        Require(command.version != 0);
        const std::string site = EncodingCast<std::string>(command.site.Ref());
        Require(site.size() < text.size());
        Require(text.find(site) != std::string::npos);
        Require(site.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        anyFlagged = anyFlagged || command.multiVersion;
    }
    // A flagged command with the digit 0 sets the flag too, so only one direction holds.
    Require(!anyFlagged || reading.flagSeen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading whole = Read(text);
    Check(whole, text);

    const std::size_t cut = size >= 2 ? (data[0] * 256 + data[1]) % (size + 1) : 0;
    std::list<GatherCommand> commands;
    CommandPollHeaderHandler handler(commands);
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(text.substr(0, cut)));
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(text.substr(cut)));
    for (const GatherCommand& command : commands)
        Require(command.version != 0);
    return 0;
}
