// BIOs, the crypto library's stream objects, as this program makes, chains, feeds and frees them.
//
// AutoBIO owns one BIO and frees that one alone, never the BIOs pushed behind it; a chain of BIOs
// is owned by an AutoBIODeque, which frees every member, front first. The makers return owners;
// the feeding operators take the raw BIO and return it, so that calls chain:
//
//     AutoBIODeque chain(NewDigestBIO(digest));
//     chain.PushBack(NewBIO(Crypto().BIO_s_null()));
//     chain.Front() << bytes;
//
// Two BIO kinds of our own serve the library from the system's byte streams: a "data reader"
// reads from a DataReader and a "data writer" writes to a DataWriter. Neither owns its stream,
// which must outlive the BIO.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

class DataReader;
class DataWriter;

// Frees the one BIO (BIO_free); nothing for null.
void DisposeBIO(BIO* bio) noexcept;

class AutoBIO : public CryptoOwner<BIO, DisposeBIO> {
public:
    using CryptoOwner::CryptoOwner;
};

// Frees every BIO of the chain that starts at `front`, one by one, front first (BIO_pop unlinks
// each before BIO_free); nothing for null.
void DisposeBIODeque(BIO* front) noexcept;

// The owner of a chain of BIOs, held as its front (null when empty).
class AutoBIODeque {
public:
    AutoBIODeque() noexcept = default;
    // The BIO of `bio` becomes the front; `bio` is left null.
    explicit AutoBIODeque(AutoBIO bio) noexcept : front_(bio.Release()) {}
    AutoBIODeque(AutoBIODeque&& other) noexcept : front_(other.front_) { other.front_ = nullptr; }
    // Takes the other chain and frees the one held before.
    AutoBIODeque& operator=(AutoBIODeque&& other) noexcept;
    ~AutoBIODeque() { DisposeBIODeque(front_); }

    BIO* Front() const noexcept { return front_; }
    bool IsEmpty() const noexcept { return front_ == nullptr; }
    // Appends the BIO at the end of the chain (BIO_push); `bio` is left null. On an empty deque
    // the BIO becomes the front.
    void PushBack(AutoBIO bio) noexcept;
    // Unlinks the front BIO (BIO_pop) and returns it alone; the next one becomes the front.
    AutoBIO PopFront() noexcept;

private:
    BIO* front_ = nullptr;
};

// A new BIO of the given kind. Throws NewBIOFailed.
AutoBIO NewBIO(const BIO_METHOD* method);
// A read-only memory BIO over the caller's bytes, which are not copied and must outlive it (an
// empty range gives a BIO with no data). Throws NewBIOFailed.
AutoBIO NewBIO(ConstData bytes);
// A message-digest filter BIO (BIO_f_md) set to `digest`. Throws NewDigestBIOFailed.
AutoBIO NewDigestBIO(const EVP_MD* digest);
// A memory BIO holding the whole content of the file, read through the file layer's reading path
// (UnixFileReadingPath.h: only a regular file is ever opened, a pipe or a device is refused
// unopened). Throws BIO_read_filenameFailed when the file cannot be read.
AutoBIO NewFileReadBIO(const FileLocation& file);

// A file that the library writes: it writes a memory BIO, and Commit puts what it holds in the
// file's place through the file layer's writing path, as a new file (owner read and write only)
// made beside the file and renamed over it. No link that another user could have planted is
// followed, a file that shares its content with another name is never written into, and the file
// is there whole or not at all. Dropped without Commit, it leaves the file as it was.
class FileWriteBIO {
public:
    // Throws NewBIOFailed.
    explicit FileWriteBIO(const FileLocation& file);
    FileWriteBIO(const FileWriteBIO&) = delete;
    FileWriteBIO& operator=(const FileWriteBIO&) = delete;

    BIO* Get() const noexcept { return bio_.Get(); }
    // Throws BIO_write_filenameFailed when the file cannot be put in place.
    void Commit();

private:
    FileLocation file_;
    AutoBIO bio_;
};
// A "data reader" BIO that reads from `reader`. Throws NewBIOFailed.
AutoBIO NewReadingBIO(DataReader& reader);
// A "data writer" BIO that writes to `writer`. Throws NewBIOFailed.
AutoBIO NewWritingBIO(DataWriter& writer);

// Writes the bytes (nothing, without a library call, for an empty range); a short positive count
// written is accepted. Throws BIOWriteFailed when the library writes nothing.
BIO* operator<<(BIO* bio, ConstData bytes);
// Reads what the BIO gives into the buffer's room and advances its cursor; a full buffer reads
// nothing. Throws BIOReadFailed when the library reads nothing, the end of the data included:
// callers that expect an end test for it first.
BIO* operator>>(BIO* bio, Buffer& buffer);
// BIO_flush. Throws FlushBIOFailed.
void FlushBIO(BIO* bio);

// The callbacks of the two BIO kinds, in the library's calling form. No exception leaves them: a
// failure of the stream becomes -1 (0 for the control callbacks).
int DataBIO_read(BIO* bio, char* out, int length) noexcept;
int DataBIO_write(BIO* bio, const char* in, int length) noexcept;
int DataBIO_puts(BIO* bio, const char* text) noexcept;
// Command 2 (end of data): 1 when the reader is finished; command 10 (bytes pending): 0 when it
// is finished, else 1; any other command 0.
long ReadingBIO_ctrl(BIO* bio, int command, long, void*) noexcept;
// 1 for command 11 (flush), 0 for any other; nothing reaches the writer.
long WritingBIO_ctrl(BIO* bio, int command, long, void*) noexcept;
// Releases nothing: the stream belongs to the caller.
int DataBIO_free(BIO* bio) noexcept;
