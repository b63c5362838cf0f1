// Fuzz target: arbitrary bytes as uuid text. Parsing either fails with InvalidUUID or gives a
// uuid whose text form and byte string read back as the same uuid.
#include "fuzz/targets/FuzzSupport.h"
#include "relevance/inspectors/identity/Uuid.h"
#include "relevance/inspectors/system/InspectorText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const uuid parsed = StringAsUuid(UTF8String(text));
        Fuzz::Require(StringAsUuid(UuidAsString(parsed)) == parsed);
        Fuzz::Require(StringAsUuid(UuidAsHexadecimal(parsed)) == parsed);
        Fuzz::Require(BinaryStringAsUuid(UuidAsBinaryString(parsed)) == parsed);
    } catch (const InvalidUUID&) {
    }
    return 0;
}
