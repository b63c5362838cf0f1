// zlib driven as a DataFilter, and the one-shot conversions over it.
#include "foundation/compression/ZlibFilter.h"

#include "foundation/text/streams/DataFilterer.h"

#include <typeinfo>

ZlibException::ZlibException(const char* message) {
    const std::string name = DemangledTypeName(typeid(*this));
    text_ =
        message == nullptr || *message == '\0' ? name : std::string(message) + " (" + name + ")";
}

const char* ZlibException::what() const noexcept {
    return text_.c_str();
}

UStringRef<UTF8> ZlibException::uwhat() const noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    return UStringRef<UTF8>(bytes, bytes + text_.size());
}

ZlibFilter::ZlibFilter(ZlibAction action) : action_(action) {
    const int result = action == ZlibAction::compress ? deflateInit(&stream_, Z_DEFAULT_COMPRESSION)
                                                      : inflateInit(&stream_);
    if (result != Z_OK) throw ZlibInitError();
}

ZlibFilter::~ZlibFilter() {
    if (action_ == ZlibAction::compress)
        deflateEnd(&stream_);
    else
        inflateEnd(&stream_);
}

int ZlibFilter::Step(int flush) {
    return action_ == ZlibAction::compress ? deflate(&stream_, flush) : inflate(&stream_, flush);
}

void ZlibFilter::operator()(ConstBuffer& in, Buffer& out) {
    // zlib takes a non-const input pointer but never writes through it.
    stream_.next_in = const_cast<Bytef*>(in.Cursor());
    stream_.avail_in = in.Size();
    stream_.next_out = out.Cursor();
    stream_.avail_out = out.RoomSize();
    const int result = Step(Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) throw ZlibException(stream_.msg);
    in.Skip(in.Size() - stream_.avail_in);
    out.Advance(out.RoomSize() - stream_.avail_out);
    lastStatus_ = result;
}

void ZlibFilter::Flush(Buffer& out) {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    stream_.next_out = out.Cursor();
    stream_.avail_out = out.RoomSize();
    const int result = Step(Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) throw ZlibException(stream_.msg);
    out.Advance(out.RoomSize() - stream_.avail_out);
    lastStatus_ = result;
}

std::string Compress(ConstData data) {
    ZlibCompressor filter;
    return ApplyFilter(data, filter);
}

std::string Decompress(ConstData data) {
    ZlibDecompressor filter;
    return ApplyFilter(data, filter);
}
