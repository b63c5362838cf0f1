// Reading the revocation list files of a site.
#include "agent/crypto/crls/CRLFiles.h"

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <cstdint>
#include <vector>

AutoX509_CRL ReadCRLFile(const FileLocation& location) {
    AutoBIO file = NewFileReadBIO(location);
    AutoX509_CRL crl(Crypto().PEM_read_bio_X509_CRL(file.Get(), nullptr, nullptr, nullptr));
    if (!crl.Get()) throw ReadCRLFile_Failed();
    return crl;
}

AutoX509_CRL ReadComputersRevokedCRLFile(const FileLocation& location,
                                         void (*log)(const UStringRef<UTF8>&)) {
    try {
        UnixPlatform::UnixFileInfo info;
        if (info.Set(location) != 0 || !info.Exists()) return CreateX509_CRL();
        if (info.Size() > 0xFFFFFFFFu) return CreateX509_CRL();
        std::vector<std::uint8_t> bytes(info.Size());
        {
            const FileReadingPath path(location, false);
            FileReader reader(path, 0);
            reader >> Data(bytes.data(), bytes.data() + bytes.size());
        }
        return ReadX509_CRL(ConstBuffer(ConstData(bytes.data(), bytes.data() + bytes.size())));
    } catch (...) {
    }
    if (log) log(U8("Failed to read the ComputersRevoked.crl."));
    return CreateX509_CRL();
}
