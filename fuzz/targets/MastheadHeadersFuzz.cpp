// Fuzz target: arbitrary bytes as a masthead file, read for its header fields through the same
// chain of readers as ReadMastheadHeaders (lines, the outer signed message, the signed entity's
// layers), in memory, fed whole and in pieces whose size the first byte chooses. The only
// failures allowed are the reader's own errors, and both feeds must end alike: the same error,
// or the same header values.
#include "agent/masthead/MastheadErrors.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadMaker.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/io/readers/LineListMaker.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The header values read, or the name of the reader's error.
std::string Outcome(ConstData input, std::size_t piece) {
    MastheadHeaderSet set;
    set.zqvCharset = "stale";
    MastheadHeaderSetMaker headers;
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers(set, 2), IgnoreLineReceiver::Instance()));
    MultipartSignedSplitter file(signedEntity);
    MessageMaker message(file);
    LineMaker lines(message);
    try {
        lines.Start();
        const std::size_t step = piece ? piece : std::max<std::size_t>(input.Size(), 1);
        for (std::size_t from = 0; from < input.Size(); from += step) {
            const std::size_t count = std::min<std::size_t>(step, input.Size() - from);
            lines.Receive(ConstData(input.begin() + from, count));
        }
        lines.ReceiveEnd();
    } catch (const NotASignedMastheadFile&) {
        return "NotASignedMessage";
    } catch (const InvalidMIMEData&) {
        return "InvalidMIMEData";
    } catch (const DataOverflow&) {
        return "DataOverflow";
    } catch (const NotAMasthead&) {
        return "NotAMasthead";
    } catch (const MultipartFirstPartMissing&) {
        return "MultipartFirstPartMissing";
    } catch (const MultipartPartUnterminated&) {
        return "MultipartPartUnterminated";
    }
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
