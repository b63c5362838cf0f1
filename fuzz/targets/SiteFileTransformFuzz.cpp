// Fuzz target: arbitrary bytes as a site file transform record. Reading either fails with the
// record's own error or consumes exactly the bytes that writing the transform gives back; it
// never reads past the input.
#include "agent/sites/filelist/transform/STDFileTransform.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    ConstBuffer buffer(input);
    try {
        const STDFileTransform transform = ReadSTDFileTransform(buffer);
        const auto consumed = static_cast<std::size_t>(buffer.Cursor() - data);
        Fuzz::Require(consumed <= size);
        Fuzz::Require(WriteSTDFileTransform(transform) == Fuzz::Text(ConstData(data, consumed)));
    } catch (const InvalidSTDFileTransform&) {
        Fuzz::Require(buffer.Cursor() >= data && buffer.Cursor() <= data + size);
    }
    return 0;
}
