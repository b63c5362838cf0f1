// Feeding bytes as a masthead file to a chain of masthead readers, whole or in pieces, for the
// fuzz targets that compare both feeds.
#pragma once

#include "agent/masthead/MastheadErrors.h"
#include "agent/masthead/MastheadMaker.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/streams/LineMaker.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace Fuzz {

// Feeds `input` to `lines` whole (`piece` 0) or in pieces of `piece` bytes, then ends it. The name
// of the readers' error, or an empty text when the file was read to its end; any other failure
// escapes and ends the run.
inline std::string FeedMastheadFile(LineMaker& lines, ConstData input, std::size_t piece) {
    try {
        lines.Start();
        const std::size_t step = piece ? piece : std::max<std::size_t>(input.Size(), 1);
        for (std::size_t from = 0; from < input.Size(); from += step) {
            const std::size_t count = std::min<std::size_t>(step, input.Size() - from);
            lines.Receive(ConstData(input.begin() + from, count));
        }
        lines.ReceiveEnd();
    } catch (const NotASignedMessage&) {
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
    return "";
}

} // namespace Fuzz
