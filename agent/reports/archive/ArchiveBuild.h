// Building an archive in "Next": the files of every file set are selected, new or changed ones
// copied and hashed, the index written (signed when the server and the agent's credentials allow)
// and the container written, compressed and, when asked for, encrypted. A failed or stopped build
// empties "Last" and "Next" and throws ArchiveManagerBuildArchiveError.
//
// What the build asks of the agent around it goes through ArchiveBuildServices: the clock, the stop
// request, the processor budget, the logs, the registration server's capabilities and the crypto
// material and envelope writers. The defaults answer from the agent; tests replace any of them.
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

    virtual Instant Now();
    // A stop of the agent is requested (the control manager's).
    virtual bool StopRequested();
    // Lets the agent's processor budget catch up.
    virtual void BalanceCpu();
    // The debug log (with a file's location) and the main log.
    virtual void DebugMessage(std::string_view text);
    virtual void DebugMessage(std::string_view text, const FileLocation& location);
    virtual void LogEntry(std::string_view text);

    // The report-encryption setting as text: "required", "optional" or "none".
    virtual std::string ReportEncryption();
    // Whether archive names may be written as UTF-8.
    virtual bool ArchiveAllowUTF8();
    // The content exchange encoding, in which the index carries URLs ("UTF-8" until one is
    // configured).
    virtual IANANamedTextEncoding ExchangeEncoding();
    // The registration server's capabilities.
    virtual bool IsAuthenticationCompatible();
    virtual bool IsArchive64Compatible();
    virtual bool IsEncryptionCompatible();

    // The agent's client certificate and key, when it holds them (the services keep them alive
    // until the next call); false without.
    virtual bool SigningCredentials(X509*& certificate, EVP_PKEY*& privateKey);
    // The encryption certificate of the action site's masthead (the services keep it); null when
    // none loads.
    virtual X509* LoadEncryptionCertificate();
    // New envelope writers (the report writer's by default); null when there are none.
    virtual std::unique_ptr<SignedDataWriter> MakeSignedDataWriter();
    virtual std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter();
};

// The services in use: the ones plugged in, or the defaults.
ArchiveBuildServices& ArchiveBuilding();
// Plugs in the services (null: the defaults); the caller keeps them alive.
void SetArchiveBuildServices(ArchiveBuildServices* services);

// Builds the index and the container in "Next" for the computer id, hashing new copies with the
// named signature algorithms (strongest first; the first also digests a signed index). Returns
// with the state BuildingArchive and "Next" holding "Index.txt", "Archive.dat" and the copies.
// Any failure, a stop request included, empties both folders, leaves the state Idle and throws
// ArchiveManagerBuildArchiveError.
void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                  const std::vector<std::string>& algorithmNames);
