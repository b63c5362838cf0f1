// A zlib filter between a stream and its output.
#include "foundation/compression/ZlibDataMaker.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <array>

namespace {

constexpr std::uint32_t zlibMakerPieceSize = 1024;

} // namespace

// Each use of the output goes through this check, so a maker without a target throws instead of
// following a null pointer.
DataReceiver& ZlibDataMaker::Out() const {
    if (out_ == nullptr) throw StreamTargetNotSet();
    return *out_;
}

void ZlibDataMaker::Start() {
    Out().Start();
}

void ZlibDataMaker::Receive(ConstData bytes) {
    ConstBuffer in(bytes);
    std::array<std::uint8_t, zlibMakerPieceSize> piece;
    // Stopping at the end of the zlib stream is what drops trailing input.
    while (!in.IsEmpty() && !filter_.Flushed()) {
        Buffer out(Data(piece.data(), piece.size()));
        filter_(in, out);
        // A step may take input and yield nothing yet; empty pieces are not passed on.
        if (out.Cursor() != piece.data()) Out().Receive(ConstData(piece.data(), out.Cursor()));
    }
}

void ZlibDataMaker::ReceiveEnd() {
    std::array<std::uint8_t, zlibMakerPieceSize> piece;
    // Skipped when inflating has already met the stream's end.
    while (!filter_.Flushed()) {
        Buffer out(Data(piece.data(), piece.size()));
        filter_.Flush(out);
        if (out.Cursor() != piece.data()) Out().Receive(ConstData(piece.data(), out.Cursor()));
    }
    Out().ReceiveEnd();
}
