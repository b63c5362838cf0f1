// Fuzz target: arbitrary bytes as a masthead file, read for the positions of its body parts
// through the masthead structure readers and the part locator (no signature checks), fed whole
// and in pieces whose size the first byte chooses. The only failures allowed are the readers' own
// errors; both feeds must end alike (the same error, or the same positions), and every position
// recorded lies inside the input with its start not after its end.
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"
#include "agent/sites/masthead/MastheadPartLocator.h"
#include "foundation/text/messages/MessageMaker.h"
#include "fuzz/targets/MastheadFeed.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using Fuzz::Require;

std::string Positions(const MastheadPartSet::Range& range, std::size_t size) {
    Require(range.start <= range.end && range.end <= size);
    return std::to_string(range.start) + "-" + std::to_string(range.end) + " ";
}

std::string PartsOutcome(ConstData input, std::size_t piece) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker headers;
    MastheadPartSet parts;
    MastheadPartLocator locator;
    MessageMaker bodyParts(locator(parts));
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers(set, 2), bodyParts));
    MastheadFileSplitter file(signedEntity);
    MessageMaker message(file);
    LineMaker lines(message);
    const std::string error = Fuzz::FeedMastheadFile(lines, input, piece);
    if (!error.empty()) return error;
    return Positions(parts.icon, input.Size()) + Positions(parts.description, input.Size()) +
           Positions(parts.operatorList, input.Size()) +
           Positions(parts.encryptionCertificate, input.Size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Require(PartsOutcome(input, 0) == PartsOutcome(input, piece));
    return 0;
}
