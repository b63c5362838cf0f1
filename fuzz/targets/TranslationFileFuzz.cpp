// Fuzz target: bytes as a translation file of the user-interface program, read from a file and
// linked into the format override context. Every line is a key, a tab and a replacement or
// nothing at all: the parsed pairs never hold a line end or a tab, every key is found, a file
// read back holds exactly the bytes written, and nothing may crash or leak.
#include "ui/clientui/Translations.h"
#include "ui/clientui/UITexts.h"

#include "foundation/text/format/FormatOverrideContext.h"
#include "fuzz/targets/FuzzSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A file of the run's own, in a folder that is removed at exit.
const std::string& FilePath() {
    static const Fuzz::ScratchFolder folder("translation-fuzz", "en.xlat");
    return folder.file;
}

bool HoldsSeparator(const UStringRef<UTF8>& text) {
    return std::any_of(text.begin(), text.begin() + text.SizeInUnits(), [](UTF8::Unit unit) {
        return unit == '\t' || unit == '\r' || unit == '\n';
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int descriptor = ::open(FilePath().c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (descriptor < 0) std::abort();
    if (::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(descriptor);

    const FormatFile file(FileLocation(EncodingCast<UStringRef<UTF8>>(FilePath())),
                          UStringRef<UTF8>());
    if (EncodingCast<std::string>(file.FileContents()) != bytes) std::abort();
    const FormatFile fromText(bytes, UStringRef<UTF8>());
    if (fromText.Overrides().Overrides().size() != file.Overrides().Overrides().size())
        std::abort();
    for (const TextPair& pair : file.Overrides().Overrides()) {
        if (pair.first.SizeInUnits() == 0 || HoldsSeparator(pair.first) ||
            HoldsSeparator(pair.second))
            std::abort();
        if (!file.Overrides().HasOverride(pair.first)) std::abort();
    }
    const FormatOverrideScope scope(file.Overrides(), GlobalFormatOverrideContext());
    try {
        // A replacement may be any bytes; one that is not text for the locale is refused.
        (void)ControlLiteral("Snooze");
    } catch (...) {
    }
    return 0;
}
