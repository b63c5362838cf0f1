// ReportFileServices: what the report writer asks of the agent around it: the computer's id and
// name, the report character set and the conversion of UTF-8 text into it, the log of conversion
// failures, and the envelope writers: the S/MIME signer and the PKCS#7 encrypter. The agent
// answers from the options manager, the host name and ClientTranscode, and makes the crypto
// layer's writers; tests replace them.
#pragma once

#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <memory>
#include <string>

class ReportFileServices {
public:
    virtual ~ReportFileServices() = default;

    virtual std::uint64_t ComputerId() = 0;
    // The computer's name as UTF-8 text.
    virtual std::string ComputerName() = 0;
    // The name of the report character set.
    virtual std::string ReportSetName() = 0;
    // Whether report text must be converted from UTF-8.
    virtual bool RequiredForReportAndUTF8() = 0;
    virtual CharacterSetResult UTF8ToReport(const UStringRef<UTF8>& text,
                                            AutoUString<IANANamedTextEncoding>& out) = 0;
    // Logs a failed conversion (its name says where it happened).
    virtual void LogError(const CharacterSetResult& result) = 0;

    // New envelope writers.
    virtual std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() = 0;
    virtual std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() = 0;
};

// The encryption certificate of the action site's masthead, loaded afresh into `holder` (which
// keeps it until the next load); null when none loads: no masthead, no certificate part, a
// masthead that does not verify, a withdrawn certificate.
X509* LoadActionSiteEncryptionCertificate(AutoX509& holder);

// No report writer's services are plugged in.
class MissingReportFileServices : public DebuggableException {};

// The services plugged in; MissingReportFileServices without.
ReportFileServices& ReportServices();
// Plugs in the services (null: none); the caller keeps them alive.
void SetReportFileServices(ReportFileServices* services);
bool ReportFileServicesInstalled();
