// Making, chaining, feeding and freeing BIOs, and the two BIO kinds over the system's streams.
#include "foundation/io/cryptoseam/AutoBIO.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileio/ReadWholeFile.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// BIO_write and BIO_read take an int count; larger ranges go in slices of this size.
constexpr std::uint32_t largestSlice = 1u << 30;

// The library's type of a source or sink BIO.
constexpr int bioTypeSourceSink = 0x400;
constexpr int bioControlEndOfData = 2;
constexpr int bioControlPending = 10;
// What a memory BIO's read answers at the end of its bytes (BIO_set_mem_eof_return).
constexpr int bioControlSetEndOfDataAnswer = 130;

template <class Stream>
Stream& StreamOf(BIO* bio) {
    return *static_cast<Stream*>(Crypto().BIO_get_data(bio));
}

// The method table of one BIO kind, made at the first use and kept for the process (the library
// shares it between all BIOs of the kind).
template <class Fill>
const BIO_METHOD* MethodTable(const char* name, Fill fill) {
    const CryptoFunctions& crypto = Crypto();
    BIO_METHOD* method = crypto.BIO_meth_new(bioTypeSourceSink, name);
    if (!method) throw NewBIOFailed();
    fill(crypto, method);
    crypto.BIO_meth_set_destroy(method, DataBIO_free);
    return method;
}

const BIO_METHOD* DataReaderMethod() {
    static const BIO_METHOD* const method =
        MethodTable("data reader", [](const CryptoFunctions& crypto, BIO_METHOD* table) {
            crypto.BIO_meth_set_read(table, DataBIO_read);
            crypto.BIO_meth_set_ctrl(table, ReadingBIO_ctrl);
        });
    return method;
}

const BIO_METHOD* DataWriterMethod() {
    static const BIO_METHOD* const method =
        MethodTable("data writer", [](const CryptoFunctions& crypto, BIO_METHOD* table) {
            crypto.BIO_meth_set_write(table, DataBIO_write);
            crypto.BIO_meth_set_puts(table, DataBIO_puts);
            crypto.BIO_meth_set_ctrl(table, WritingBIO_ctrl);
        });
    return method;
}

AutoBIO NewStreamBIO(const BIO_METHOD* method, void* stream) {
    AutoBIO bio = NewBIO(method);
    const CryptoFunctions& crypto = Crypto();
    crypto.BIO_set_data(bio.Get(), stream);
    crypto.BIO_set_init(bio.Get(), 1);
    return bio;
}

} // namespace

void DisposeBIO(BIO* bio) noexcept {
    if (!bio) return;
    // A BIO exists only once the library is bound, so Crypto() cannot fail here.
    try {
        Crypto().BIO_free(bio);
    } catch (...) {
    }
}

void DisposeBIODeque(BIO* front) noexcept {
    if (!front) return;
    try {
        const CryptoFunctions& crypto = Crypto();
        while (front) {
            BIO* next = crypto.BIO_pop(front);
            crypto.BIO_free(front);
            front = next;
        }
    } catch (...) {
    }
}

AutoBIODeque& AutoBIODeque::operator=(AutoBIODeque&& other) noexcept {
    if (this != &other) {
        DisposeBIODeque(front_);
        front_ = other.front_;
        other.front_ = nullptr;
    }
    return *this;
}

void AutoBIODeque::PushBack(AutoBIO bio) noexcept {
    if (!front_) {
        front_ = bio.Release();
        return;
    }
    Crypto().BIO_push(front_, bio.Release());
}

AutoBIO AutoBIODeque::PopFront() noexcept {
    BIO* front = front_;
    if (front) front_ = Crypto().BIO_pop(front);
    return AutoBIO(front);
}

AutoBIO NewBIO(const BIO_METHOD* method) {
    AutoBIO bio(Crypto().BIO_new(method));
    if (!bio.Get()) throw NewBIOFailed();
    return bio;
}

AutoBIO NewBIO(ConstData bytes) {
    // The library refuses a null start even for no bytes.
    static const std::uint8_t nothing = 0;
    const void* start = bytes.IsEmpty() ? &nothing : bytes.Start();
    AutoBIO bio(Crypto().BIO_new_mem_buf(start, static_cast<int>(bytes.Size())));
    if (!bio.Get()) throw NewBIOFailed();
    return bio;
}

AutoBIO NewDigestBIO(const EVP_MD* digest) {
    const CryptoFunctions& crypto = Crypto();
    AutoBIO bio(crypto.BIO_new(crypto.BIO_f_md()));
    if (!bio.Get()) throw NewDigestBIOFailed();
    if (crypto.BIO_ctrl(bio.Get(), cryptoBIOControlSetMD, 0, const_cast<EVP_MD*>(digest)) < 1)
        throw NewDigestBIOFailed();
    return bio;
}

AutoBIO NewFileReadBIO(const FileLocation& file) {
    AutoBIO bio = NewBIO(Crypto().BIO_s_mem());
    try {
        const UnixPlatform::FileReadingPath path(file, false);
        std::vector<std::uint8_t> block(64 * 1024);
        ReadWholeFile(Data(block.data(), block.size()), path,
                      [&bio](ConstData chunk) { bio.Get() << chunk; });
    } catch (const OpenSSLError&) {
        throw;
    } catch (const std::exception&) {
        throw BIO_read_filenameFailed();
    }
    // The end of the bytes is the end of the data, as a file's end is, not a read to retry.
    Crypto().BIO_ctrl(bio.Get(), bioControlSetEndOfDataAnswer, 0, nullptr);
    return bio;
}

FileWriteBIO::FileWriteBIO(const FileLocation& file)
    : file_(file), bio_(NewBIO(Crypto().BIO_s_mem())) {}

void FileWriteBIO::Commit() {
    char* bytes = nullptr;
    const long size = Crypto().BIO_ctrl(bio_.Get(), cryptoBIOControlInfo, 0, &bytes);
    if (size < 0 || (size > 0 && !bytes)) throw BIO_write_filenameFailed();
    try {
        UnixPlatform::FileReplacement replacement(file_);
        UnixPlatform::FileWriter(replacement.Path(), 0)
            << ConstData(bytes, static_cast<std::uint32_t>(size));
        replacement.Commit();
    } catch (const std::exception&) {
        throw BIO_write_filenameFailed();
    }
}

AutoBIO NewReadingBIO(DataReader& reader) {
    return NewStreamBIO(DataReaderMethod(), &reader);
}

AutoBIO NewWritingBIO(DataWriter& writer) {
    return NewStreamBIO(DataWriterMethod(), &writer);
}

BIO* operator<<(BIO* bio, ConstData bytes) {
    const CryptoFunctions& crypto = Crypto();
    while (!bytes.IsEmpty()) {
        const std::uint32_t size = std::min(bytes.Size(), largestSlice);
        const int written = crypto.BIO_write(bio, bytes.Start(), static_cast<int>(size));
        if (written <= 0) throw BIOWriteFailed();
        // A short count is accepted as written: the next slice follows the whole slice.
        bytes = ConstData(bytes.Start() + size, bytes.End());
    }
    return bio;
}

BIO* operator>>(BIO* bio, Buffer& buffer) {
    if (buffer.IsFull()) return bio;
    const std::uint32_t room = std::min(buffer.RoomSize(), largestSlice);
    const int count = Crypto().BIO_read(bio, buffer.Cursor(), static_cast<int>(room));
    if (count <= 0) throw BIOReadFailed();
    buffer.Advance(static_cast<std::uint32_t>(count));
    return bio;
}

void FlushBIO(BIO* bio) {
    if (Crypto().BIO_ctrl(bio, cryptoBIOControlFlush, 0, nullptr) <= 0) throw FlushBIOFailed();
}

int DataBIO_read(BIO* bio, char* out, int length) noexcept {
    try {
        DataReader& reader = StreamOf<DataReader>(bio);
        if (reader.Finished() || length <= 0) return 0;
        auto* start = reinterpret_cast<std::uint8_t*>(out);
        Buffer window(Data(start, start + length));
        reader >> window;
        return static_cast<int>(window.Cursor() - start);
    } catch (...) {
        return -1;
    }
}

int DataBIO_write(BIO* bio, const char* in, int length) noexcept {
    try {
        if (length < 0) return -1;
        StreamOf<DataWriter>(bio) << ConstData(in, static_cast<std::uint32_t>(length));
        return length;
    } catch (...) {
        return -1;
    }
}

int DataBIO_puts(BIO* bio, const char* text) noexcept {
    try {
        const std::size_t length = std::strlen(text);
        if (length > static_cast<std::size_t>(largestSlice)) return -1;
        StreamOf<DataWriter>(bio) << ConstData(text, static_cast<std::uint32_t>(length));
        return static_cast<int>(length);
    } catch (...) {
        return -1;
    }
}

long ReadingBIO_ctrl(BIO* bio, int command, long, void*) noexcept {
    try {
        if (command == bioControlEndOfData) return StreamOf<DataReader>(bio).Finished() ? 1 : 0;
        if (command == bioControlPending) return StreamOf<DataReader>(bio).Finished() ? 0 : 1;
        return 0;
    } catch (...) {
        return 0;
    }
}

long WritingBIO_ctrl(BIO*, int command, long, void*) noexcept {
    return command == cryptoBIOControlFlush ? 1 : 0;
}

int DataBIO_free(BIO*) noexcept {
    return 1;
}
