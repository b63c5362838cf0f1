// CompressionRemover: a byte-stream filter that expands a stream in the compressed-file form and
// passes any other stream through unchanged. It holds the first 12 bytes until it can tell:
// a stream that begins with the compressed-file signature loses its 12-byte head and is
// inflated; any other stream, a shorter one included, reaches the output as it came.
#pragma once

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibDataMaker.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstdint>
#include <optional>

class CompressionRemover : public DataReceiver {
public:
    CompressionRemover() = default;
    // `output` must outlive the streams.
    explicit CompressionRemover(DataReceiver& output) : output_(&output) {}
    CompressionRemover(const CompressionRemover&) = delete;
    CompressionRemover& operator=(const CompressionRemover&) = delete;

    // Sets the output of the next stream; returns the remover.
    DataReceiver& operator()(DataReceiver& output) {
        output_ = &output;
        return *this;
    }

    // Empties the head; the output is started once the head is known.
    void Start() override;
    // ZlibException for a damaged compressed stream.
    void Receive(ConstData bytes) override;
    // ZlibException for a compressed stream cut short.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    static constexpr std::uint32_t headSize = compressedFileHeaderSize;

private:
    DataReceiver& Output() const;
    // Chooses the target by the full head and starts it.
    void Decide();

    DataReceiver* output_ = nullptr;
    DataReceiver* target_ = nullptr;
    std::array<std::uint8_t, headSize> head_{};
    std::uint32_t headFill_ = 0;
    std::optional<ZlibDecompressingDataMaker> inflater_;
};
