// Writing the compressed-file form: framing, compression in 1024-byte output pieces and the
// checksum patched in place.
#include "agent/sites/gather/CompressedFileWriter.h"

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <array>

namespace {

constexpr std::uint32_t writerPieceSize = 1024;
constexpr std::uint32_t checksumFieldOffset = 8;

} // namespace

DataReceiver& CompressedFileWriter::operator()(DataReceiver& target) {
    target_ = &target;
    path_ = nullptr;
    return *this;
}

DataReceiver& CompressedFileWriter::operator()(UnixPlatform::FileWritingPath& path,
                                               std::uint64_t offset) {
    target_ = &sink_(path, offset);
    path_ = &path;
    offset_ = offset;
    return *this;
}

DataReceiver& CompressedFileWriter::Target() const {
    if (target_ == nullptr) throw StreamTargetNotSet();
    return *target_;
}

void CompressedFileWriter::Start() {
    DataReceiver& target = Target();
    compressor_.reset();
    compressor_.emplace();
    checksum_.Start();
    target.Start();
    target.Receive(CompressedFileSignature());
    static const std::uint8_t emptyChecksum[4] = {};
    target.Receive(ConstData(emptyChecksum, sizeof emptyChecksum));
}

void CompressedFileWriter::SendPiece(Data piece, const Buffer& written) {
    if (written.Cursor() != piece.Start())
        Target().Receive(ConstData(piece.Start(), written.Cursor()));
}

void CompressedFileWriter::Receive(ConstData bytes) {
    checksum_.Receive(bytes);
    ConstBuffer in(bytes);
    std::array<std::uint8_t, writerPieceSize> piece;
    while (!in.IsEmpty()) {
        const Data room(piece.data(), piece.size());
        Buffer out(room);
        (*compressor_)(in, out);
        SendPiece(room, out);
    }
}

void CompressedFileWriter::ReceiveEnd() {
    std::array<std::uint8_t, writerPieceSize> piece;
    while (!compressor_->Flushed()) {
        const Data room(piece.data(), piece.size());
        Buffer out(room);
        compressor_->Flush(out);
        SendPiece(room, out);
    }
    if (path_ != nullptr) {
        const std::uint32_t value = checksum_.Checksum();
        const std::uint8_t field[4] = {
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        // The field belongs to this form, wherever in the file the form starts.
        UnixPlatform::FileWriter patch(*path_, offset_ + checksumFieldOffset);
        patch << ConstData(field, sizeof field);
    }
    Target().ReceiveEnd();
}
