// ZlibFilter: zlib's deflate and inflate as a DataFilter (buffer in, buffer out), in the zlib
// format (ZlibCompressor, ZlibDecompressor) or with the gzip wrapper (ZlibGzipCompressor,
// ZlibGzipDecompressor). A driver feeds the input with operator() until it is
// consumed, emptying the output after every step, then calls Flush with an emptied output until
// Flushed() is true. Compress, Decompress and their gzip twins run a whole byte range through a
// fresh filter.
#pragma once

#include "foundation/core/bytes/DataFilter.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <zlib.h>

#include <cstdint>
#include <string>

// A zlib step failed; carries the message zlib left in its stream (possibly none).
class ZlibException : public DebuggableException {
public:
    // A null message is the empty one.
    explicit ZlibException(const char* message);
    // The class name when the message is empty; otherwise the message, " (", the class name
    // and ")". The same text on every call.
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string text_;
};

// zlib could not set up its stream (memory exhausted, version mismatch).
class ZlibInitError : public DebuggableException {};

class ZlibFilter : public DataFilter {
public:
    enum class ZlibAction : std::int32_t {
        compress = 0,
        decompress = 1,
        compressGzip = 2,
        decompressGzip = 3,
    };

    // Raises ZlibInitError when zlib refuses the set-up.
    explicit ZlibFilter(ZlibAction action);
    ZlibFilter(const ZlibFilter&) = delete;
    ZlibFilter& operator=(const ZlibFilter&) = delete;
    ~ZlibFilter() override;

    // One zlib step without flushing from `in`'s unread bytes into `out`'s room; both advance.
    // Raises ZlibException for any result but success and the end of the stream, after which the
    // filter must not be used again.
    void operator()(ConstBuffer& in, Buffer& out) override;
    using DataFilter::operator();
    // True once zlib has reported the end of the stream.
    bool Flushed() const override { return lastStatus_ == Z_STREAM_END; }
    // One finishing zlib step without input into `out`; errors as for operator().
    void Flush(Buffer& out) override;

private:
    bool Deflates() const noexcept;
    int Step(int flush);

    int lastStatus_ = Z_OK;
    z_stream stream_{};
    ZlibAction action_;
};

class ZlibCompressor : public ZlibFilter {
public:
    ZlibCompressor() : ZlibFilter(ZlibAction::compress) {}
};

class ZlibDecompressor : public ZlibFilter {
public:
    ZlibDecompressor() : ZlibFilter(ZlibAction::decompress) {}
};

class ZlibGzipCompressor : public ZlibFilter {
public:
    ZlibGzipCompressor() : ZlibFilter(ZlibAction::compressGzip) {}
};

// Accepts the gzip wrapper only.
class ZlibGzipDecompressor : public ZlibFilter {
public:
    ZlibGzipDecompressor() : ZlibFilter(ZlibAction::decompressGzip) {}
};

// The zlib-format stream of `data` at the default level.
std::string Compress(ConstData data);
// The bytes of the zlib-format stream `data`; ZlibException when it is damaged or cut short.
std::string Decompress(ConstData data);
// The gzip-format stream of `data` at the default level.
std::string CompressGzip(ConstData data);
// The bytes of the gzip-format stream `data`; ZlibException when it is damaged, cut short or not
// gzip.
std::string DecompressGzip(ConstData data);
