// zlib driven as a DataFilter, and the one-shot conversions over it.
#include "foundation/compression/ZlibFilter.h"

#include "foundation/text/streams/DataFilterer.h"

#include <typeinfo>

// Builds the text once, so what() can be noexcept and return a stable pointer. Inside this
// constructor typeid sees ZlibException itself, even when a derived object is being built.
ZlibException::ZlibException(const char* message) {
    const std::string name = DemangledTypeName(typeid(*this));
    text_ =
        message == nullptr || *message == '\0' ? name : std::string(message) + " (" + name + ")";
}

const char* ZlibException::what() const noexcept {
    return text_.c_str();
}

// The view points into text_ and is valid only as long as the exception object.
UStringRef<UTF8> ZlibException::uwhat() const noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    return UStringRef<UTF8>(bytes, bytes + text_.size());
}

namespace {

// Window bits that select a 32 KB window with the gzip wrapper.
constexpr int gzipWindowBits = 31;
constexpr int defaultMemoryLevel = 8;

int SetUpZlibStream(z_stream& stream, ZlibFilter::ZlibAction action) {
    switch (action) {
    case ZlibFilter::ZlibAction::compress:
        return deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    case ZlibFilter::ZlibAction::decompress:
        return inflateInit(&stream);
    case ZlibFilter::ZlibAction::compressGzip:
        // The plain init calls offer no choice of wrapper, so the gzip form has to spell out every
        // parameter.
        return deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits,
                            defaultMemoryLevel, Z_DEFAULT_STRATEGY);
    case ZlibFilter::ZlibAction::decompressGzip:
        return inflateInit2(&stream, gzipWindowBits);
    }
    // Reached only for a value outside the enumeration; the constructor turns it into
    // ZlibInitError.
    return Z_STREAM_ERROR;
}

} // namespace

ZlibFilter::ZlibFilter(ZlibAction action) : action_(action) {
    // stream_ is zeroed by its member initialiser, and its null allocator fields make zlib use its
    // own. When this throws, the destructor does not run, so no end function sees a stream that
    // was never set up.
    if (SetUpZlibStream(stream_, action) != Z_OK) throw ZlibInitError();
}

ZlibFilter::~ZlibFilter() {
    // zlib has separate end functions for the two directions, and each must get its own kind of
    // stream.
    if (Deflates())
        deflateEnd(&stream_);
    else
        inflateEnd(&stream_);
}

bool ZlibFilter::Deflates() const noexcept {
    return action_ == ZlibAction::compress || action_ == ZlibAction::compressGzip;
}

int ZlibFilter::Step(int flush) {
    return Deflates() ? deflate(&stream_, flush) : inflate(&stream_, flush);
}

void ZlibFilter::operator()(ConstBuffer& in, Buffer& out) {
    // zlib takes a non-const input pointer but never writes through it.
    stream_.next_in = const_cast<Bytef*>(in.Cursor());
    stream_.avail_in = in.Size();
    stream_.next_out = out.Cursor();
    stream_.avail_out = out.RoomSize();
    const int result = Step(Z_NO_FLUSH);
    // Z_BUF_ERROR, which means no progress was possible, also throws, so callers must supply
    // unread input and free room. The message may be null, which ZlibException accepts.
    if (result != Z_OK && result != Z_STREAM_END) throw ZlibException(stream_.msg);
    // zlib leaves the unused amounts in avail_in and avail_out; with 100 bytes offered and 30
    // left, the cursor moves by 70.
    in.Skip(in.Size() - stream_.avail_in);
    out.Advance(out.RoomSize() - stream_.avail_out);
    lastStatus_ = result;
}

void ZlibFilter::Flush(Buffer& out) {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    stream_.next_out = out.Cursor();
    stream_.avail_out = out.RoomSize();
    // When deflating, Z_OK means the output filled up and another call is needed. When inflating a
    // cut stream, zlib cannot reach the end without input and the result raises ZlibException.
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

std::string CompressGzip(ConstData data) {
    ZlibGzipCompressor filter;
    return ApplyFilter(data, filter);
}

std::string DecompressGzip(ConstData data) {
    ZlibGzipDecompressor filter;
    return ApplyFilter(data, filter);
}
