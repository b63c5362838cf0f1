// The "E: " lines for unusable question text and catalogue paths.
#include "tools/query/ovk/InvalidCharacterErrors.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/transcoding/LocalString.h"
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

// The file name in the local code page; its UTF-8 bytes when the code page cannot hold it.
std::string LocalName(const UStringRef<UTF8>& file) {
    try {
        const auto local = MakeLocalString(file);
        return std::string(local.begin());
    } catch (...) {
        return std::string(reinterpret_cast<const char*>(file.begin()), file.SizeInUnits());
    }
}

} // namespace

void SendInvalidCharacterError(CoutLineReceiver& out, CharacterSetResult& result) {
    SendInvalidCharacterPieces(out, result);
    out.ReceiveLineBreak(Range<std::uint64_t>());
}

void SendInvalidCharacterErrorFile(CoutLineReceiver& out, CharacterSetResult& result,
                                   const UStringRef<UTF8>& file) {
    SendInvalidCharacterPieces(out, result);
    Send(out, " included in file: ");
    Send(out, LocalName(file));
    out.ReceiveLineBreak(Range<std::uint64_t>());
}

void SendInvalidDumpInspectorsFileError(CoutLineReceiver& out, const char* message) {
    Send(out, "E: ");
    Send(out, message != nullptr ? std::string_view(message)
                                 : "Unable to use the file path from variable "
                                   "OVKDumpInspectorsFilePath");
    out.ReceiveLineBreak(Range<std::uint64_t>());
}
