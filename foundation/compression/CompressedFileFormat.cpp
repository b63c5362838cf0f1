// The signature of the compressed-file form.
#include "foundation/compression/CompressedFileFormat.h"

ConstData CompressedFileSignature() {
    static const std::uint8_t signature[8] = {'#', '#', 'S', 'C', '0', '0', '1', 0};
    return ConstData(signature, sizeof signature);
}
