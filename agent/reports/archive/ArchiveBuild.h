// Building an archive in "Next": the files of every file set are selected, new or changed ones
// copied and hashed, the index written (signed when the server and the agent's credentials allow)
// and the container written, compressed and, when asked for, encrypted. A failed or stopped build
// empties "Last" and "Next" and throws ArchiveManagerBuildArchiveError.
//
// What the build asks of the agent around it goes through ArchiveBuildServices: the clock, the stop
// request, the processor budget, the logs, the registration server's capabilities and the crypto
// material and envelope writers. The agent plugs in its own; tests replace them.
#pragma once

#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/reports/archive/ArchiveContainerBuild.h"
#include "agent/reports/archive/ArchiveFolders.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The services have no envelope writer for a signed index or an encrypted container.
class NoArchiveEnvelopeWriter : public DebuggableException {};

class ArchiveBuildServices {
public:
    virtual ~ArchiveBuildServices() = default;

    virtual Instant Now() = 0;
    // A stop of the agent is requested (the control manager's).
    virtual bool StopRequested() = 0;
    // Lets the agent's processor budget catch up.
    virtual void BalanceCpu() = 0;
    // The debug log (with a file's location) and the main log.
    virtual void DebugMessage(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text, const FileLocation& location) = 0;
    virtual void LogEntry(std::string_view text) = 0;

    // The report-encryption setting as text: "required", "optional" or "none".
    virtual std::string ReportEncryption() = 0;
    // Whether archive names may be written as UTF-8.
    virtual bool ArchiveAllowUTF8() = 0;
    // The content exchange encoding, in which the index carries URLs ("UTF-8" until one is
    // configured).
    virtual IANANamedTextEncoding ExchangeEncoding() = 0;
    // The registration server's capabilities.
    virtual bool IsAuthenticationCompatible() = 0;
    virtual bool IsArchive64Compatible() = 0;
    virtual bool IsEncryptionCompatible() = 0;

    // The agent's client certificate and key, when it holds them (the services keep them alive
    // until the next call); false without.
    virtual bool SigningCredentials(X509*& certificate, EVP_PKEY*& privateKey) = 0;
    // The encryption certificate of the action site's masthead (the services keep it); null when
    // none loads.
    virtual X509* LoadEncryptionCertificate() = 0;
    // New envelope writers; null when there are none.
    virtual std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() = 0;
    virtual std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() = 0;
};

// No archive build services are plugged in.
class MissingArchiveBuildServices : public DebuggableException {};

// The services plugged in; MissingArchiveBuildServices without.
ArchiveBuildServices& ArchiveBuilding();
// Plugs in the services (null: none); the caller keeps them alive.
void SetArchiveBuildServices(ArchiveBuildServices* services);
bool ArchiveBuildServicesInstalled();

// Builds the index and the container in "Next" for the computer id, hashing new copies with the
// named signature algorithms (strongest first; the first also digests a signed index). Returns
// with the state BuildingArchive and "Next" holding "Index.txt", "Archive.dat" and the copies.
// Any failure, a stop request included, empties both folders, leaves the state Idle and throws
// ArchiveManagerBuildArchiveError.
void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                  const std::vector<std::string>& algorithmNames);
