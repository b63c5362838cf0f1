// Fuzz target: arbitrary bytes as a masthead file, read for its header fields through the same
// chain of readers as ReadMastheadHeaders (lines, the outer signed message, the signed entity's
// layers), in memory, fed whole and in pieces whose size the first byte chooses. The only
// failures allowed are the reader's own errors, and both feeds must end alike: the same error,
// or the same header values.
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"
#include "foundation/io/readers/LineListMaker.h"
#include "foundation/text/messages/MessageMaker.h"
#include "fuzz/targets/MastheadFeed.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using Fuzz::Require;

// The header values read, or the name of the reader's error.
std::string Outcome(ConstData input, std::size_t piece) {
    MastheadHeaderSet set;
    set.zqvCharset = "stale";
    MastheadHeaderSetMaker headers;
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers(set, 2), IgnoreLineReceiver::Instance()));
    MastheadFileSplitter file(signedEntity);
    MessageMaker message(file);
    LineMaker lines(message);
    const std::string error = Fuzz::FeedMastheadFile(lines, input, piece);
    if (!error.empty()) return error;
    Require(set.supportedMastheadVersion == 2);
    Require(set.zqvCharset.size() <= MastheadHeaderSet::charsetCapacity);
    Require(set.reportCharset.size() <= MastheadHeaderSet::charsetCapacity);
    return "read " + set.zqvCharset + "\n" + set.reportCharset + "\n" +
           std::to_string(set.requireFIPSCryptography);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Require(Outcome(input, 0) == Outcome(input, piece));
    return 0;
}
