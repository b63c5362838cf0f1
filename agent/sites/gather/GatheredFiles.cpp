// The checks of downloaded and staged files, the agent transform of a downloaded file, and the
// difference stream.
#include "agent/sites/gather/GatheredFiles.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "agent/sites/gather/CompressedFileReader.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileutil/ReadFile.h"

#include <array>
#include <string>

namespace {

bool FileMatchesHash(const FileLocation& location, const OpenSSLHashValue& hash) {
    OpenSSLHashReceiver digest;
    ReadFile(location, digest(hash.GetAlgorithm()), 0, nullptr);
    return digest.Value() == hash;
}

// The first hash as it stands when the entry's metadata was decrypted, else the best allowed.
const OpenSSLHashValue* HashOfDecryptedOrBest(const STDFileItem& entry,
                                              const std::vector<OpenSSLHashValue>& hashes,
                                              const HashAlgorithms& allowed) {
    if (entry.IsDecrypted() && !hashes.empty()) return &hashes.front();
    return AllowableHashAlgorithms::ChooseBestHash(allowed, hashes);
}

// Counts what passes and hands it to two receivers in turn.
class CountingTee final : public DataReceiver {
public:
    CountingTee(DataReceiver& first, DataReceiver& second) : first_(first), second_(second) {}
    void Start() override {
        count = 0;
        first_.Start();
        second_.Start();
    }
    void Receive(ConstData bytes) override {
        count += bytes.Size();
        first_.Receive(bytes);
        second_.Receive(bytes);
    }
    void ReceiveEnd() override {
        first_.ReceiveEnd();
        second_.ReceiveEnd();
    }
    using DataReceiver::Receive;

    std::uint64_t count = 0;

private:
    DataReceiver& first_;
    DataReceiver& second_;
};

TransportStatus ChecksumFailure(const char* text) {
    return TransportStatus(TransportStatus::StatusChecksumError, StdToUTF8Ref(text));
}

void SendPiece(ConstData piece, DataReceiver& out, DataReceiver& hash) {
    out.Receive(piece);
    hash.Receive(piece);
}

} // namespace

bool FileValid(const STDFileItem& entry, const FileItem& file, const HashAlgorithms& allowed) {
    const OpenSSLHashValue* hash = AllowableHashAlgorithms::ChooseBestHash(allowed, entry.Hashes());
    if (!hash) return false;
    return FileMatchesHash(FileLocation(file.Location()), *hash);
}

bool PostTransformFileValid(const STDFileItem& entry, const FileItem& file,
                            const HashAlgorithms& allowed) {
    const OpenSSLHashValue* hash = HashOfDecryptedOrBest(entry, entry.Hashes(), allowed);
    if (!hash || !GetEVP_MD(hash->GetAlgorithm())) return false;
    return FileMatchesHash(FileLocation(file.Location()), *hash);
}

TransportStatus AgentTransformSiteFile(const FileLocation& file, const STDFileItem& entry,
                                       const HashAlgorithms& allowed) {
    if (entry.Transform().Type() == STDFileTransform::plain) return TransportStatus::Success();
    const OpenSSLHashValue* expected = HashOfDecryptedOrBest(entry, entry.StoredHashes(), allowed);
    if (!expected) return ChecksumFailure("No valid hash algorithm configured");
    if (!GetEVP_MD(expected->GetAlgorithm())) return ChecksumFailure("Not a valid hash algorithm");

    const std::string tempName = "___" + UTF8ToStd(file.Name().NameURef());
    const FileLocation temp = file.Sibling(FileName(StdToUTF8Ref(tempName)));
    OpenSSLHashReceiver digest;
    digest(expected->GetAlgorithm());
    std::uint64_t decoded = 0;
    {
        FileWritingPath path(temp, FileWritingPath::OpenNewFileOrAsNewFile());
        FileDataSink sink(path, 0);
        CountingTee tee(digest, sink);
        STDFileDecoder decoder;
        ReadFile(file, decoder(tee, entry.Transform()), 0, nullptr);
        decoded = tee.count;
    }
    if (decoded != entry.StoredSize())
        return ChecksumFailure(
            "Length of transformed file doesn't match mailbox directory listing");
    if (!(digest.Value() == *expected))
        return ChecksumFailure("Hash of transformed file doesn't match mailbox directory listing");
    // In one step, so that a reader finds the download or its stored form, never neither.
    UnixPlatform::ReplaceFileAtomically(temp, file);
    return TransportStatus::Success();
}

void UnDiffFile(std::uint64_t count, FileReader& oldFile, CompressedFileReader& stream,
                DataReceiver& out, DataReceiver& hash) {
    constexpr std::uint32_t longest = 0x7FFFFFFF;
    std::array<std::uint8_t, 1024> piece{};
    while (count != 0) {
        std::uint8_t operation = 0;
        stream >> Data(&operation, &operation + 1);
        const std::uint32_t kind = operation >> 4;
        const std::uint32_t lengthBytes = operation & 0x0F;
        if (lengthBytes == 0 || lengthBytes > 4 || (kind != 1 && kind != 2 && kind != 4))
            throw FormatError();
        if (count < 1 + lengthBytes) throw FormatError();
        count -= 1 + lengthBytes;
        std::array<std::uint8_t, 4> encoded{};
        stream >> Data(encoded.data(), encoded.data() + lengthBytes);
        std::uint64_t length = 0;
        for (std::uint32_t i = lengthBytes; i-- > 0;)
            length = (length << 8) | encoded[i];
        if (length > longest) throw FormatError();
        if (kind == 2) {
            oldFile.SetPosition(oldFile.Position() + length);
            continue;
        }
        // An insert uses up its data too; the stream of an entry must end at its size.
        if (kind == 1) {
            if (length > count) throw FormatError();
            count -= length;
        }
        DataReader& source = kind == 1 ? static_cast<DataReader&>(stream) : oldFile;
        while (length != 0) {
            const std::uint32_t size = length < piece.size()
                                           ? static_cast<std::uint32_t>(length)
                                           : static_cast<std::uint32_t>(piece.size());
            source >> Data(piece.data(), piece.data() + size);
            SendPiece(ConstData(piece.data(), piece.data() + size), out, hash);
            length -= size;
        }
    }
}
