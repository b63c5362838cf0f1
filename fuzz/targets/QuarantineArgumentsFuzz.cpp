// Fuzz target: arbitrary bytes as the arguments of "quarantine" after the product (the mode word,
// then direction words and channel texts), read into a quarantine notice, once as a request and
// once as the undo request. The answer is a failure with its message and exit code, or a notice
// of a known mode within its channel limit whose channels carry only the known flags.
#include "agent/actions/script/ArgParser.h"
#include "agent/actions/script/QuarantineNotice.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool undo : {false, true}) {
        auto notice = std::make_unique<QuarantineNotice>();
        std::memset(notice.get(), 0, sizeof(QuarantineNotice));
        const std::string owned = "product " + text;
        ArgParser reader;
        reader.GetFirstArg(owned);
        QuarantineArgumentsError error;
        const bool good = ReadQuarantineArguments(reader, undo, *notice, error);
        Fuzz::Require(notice->count < QuarantineNotice::cMaxChannels);
        if (!good) {
            Fuzz::Require(!error.message.empty());
            Fuzz::Require(error.code == -1030 || error.code == -1032);
            continue;
        }
        Fuzz::Require(notice->mode <= 2);
        if (undo) Fuzz::Require(notice->mode == 0);
        for (std::uint32_t i = 0; i < notice->count; ++i)
            Fuzz::Require((notice->channels[i].flags & ~0xFu) == 0);
    }
    return 0;
}
