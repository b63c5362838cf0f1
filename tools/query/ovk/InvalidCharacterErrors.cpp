// The "E: " lines for unusable question text and catalogue paths.
#include "tools/query/ovk/InvalidCharacterErrors.h"

#include "foundation/text/charset/ICUResult.h"
#include "tools/query/dump/CoutLineReceiver.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

void Send(CoutLineReceiver& out, std::string_view text) {
    out.Receive(ConstData(text));
}

void SendInvalidCharacterPieces(CoutLineReceiver& out, const CharacterSetResult& result) {
    Send(out, "E: Relevance expressions are restricted to ZQV character set. ");
    Send(out, "Invalid character: ");
    Send(out, result.InvalidInput());
}

} // namespace

void SendInvalidCharacterError(CoutLineReceiver& out, CharacterSetResult& result) {
    SendInvalidCharacterPieces(out, result);
    out.ReceiveLineBreak(Range<std::uint64_t>());
}

void SendInvalidCharacterErrorFile(CoutLineReceiver& out, CharacterSetResult& result,
                                   std::string_view file) {
    SendInvalidCharacterPieces(out, result);
    Send(out, " included in file: ");
    Send(out, file);
    out.ReceiveLineBreak(Range<std::uint64_t>());
}

void SendInvalidDumpInspectorsFileError(CoutLineReceiver& out, const char* message) {
    Send(out, "E: ");
    Send(out, message != nullptr ? std::string_view(message)
                                 : "Unable to use the file path from variable "
                                   "OVKDumpInspectorsFilePath");
    out.ReceiveLineBreak(Range<std::uint64_t>());
}
