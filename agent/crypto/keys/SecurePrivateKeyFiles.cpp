#include "agent/crypto/keys/SecurePrivateKeyFiles.h"

#include "files/operations/UnixFilePermissions.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <string>

namespace {

std::string EncodedPrivateKey(EVP_PKEY* key) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), key, nullptr, U8(""));
    std::string text;
    char chunk[1024];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

} // namespace

void WriteOwnerOnlyFile(ConstData bytes, const FileLocation& file) {
    // Created exclusively, never through a link planted at its name, owner-only from the start.
    const FileLocation temporary =
        CreateUniqueFileLocation(file.Parent(), U8("TempSecurePrivateKey"));
    try {
        UnixPlatform::Chmod(temporary, 0600);
        FileWritingPath path;
        path.OpenExisting(temporary);
        UnixPlatform::FileWriter(path, 0) << bytes;
        path.Flush();
        path.Close();
        ForceMoveFile(temporary, file);
    } catch (...) {
        try {
            ForceNonexistence(temporary);
        } catch (...) {
        }
        throw;
    }
}

void WriteSecurePrivateKey(EVP_PKEY* key, const FileLocation& file, bool) {
    const std::string encoded = EncodedPrivateKey(key);
    WriteOwnerOnlyFile(ConstData(encoded.data(), encoded.size()), file);
}

AutoEVP_PKEY ReadSecurePrivateKey(const FileLocation& file, bool) {
    const std::string text = ReadFileIntoRawString(file);
    AutoBIO bio = NewBIO(ConstData(text.data(), text.size()));
    return ReadPrivateKey(bio.Get(), U8(""));
}
