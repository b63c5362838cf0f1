// The report writer's default services: the options manager, the host name, ClientTranscode and
// the crypto layer's envelope writers.
#include "agent/reports/ReportFileServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/masthead/EncryptionCertificate.h"
#include "foundation/io/platformhelpers/ComputerName.h"

namespace {

ReportFileServices defaultReportFileServices;
ReportFileServices* installedReportFileServices = nullptr;

} // namespace

std::uint64_t ReportFileServices::ComputerId() {
    return OptionsManager::The().ComputerId();
}

std::string ReportFileServices::ComputerName() {
    return EncodingCast<std::string>(::ComputerName().Ref());
}

std::string ReportFileServices::ReportSetName() {
    return ClientTranscode().GetReportSetName();
}

bool ReportFileServices::RequiredForReportAndUTF8() {
    return ClientTranscode().RequiredForReportAndUTF8();
}

CharacterSetResult ReportFileServices::UTF8ToReport(const UStringRef<UTF8>& text,
                                                    AutoUString<IANANamedTextEncoding>& out) {
    return ClientTranscode().UTF8ToReport(text, out);
}

void ReportFileServices::LogError(const CharacterSetResult& result) {
    ClientTranscode().LogError(result);
}

std::unique_ptr<SignedDataWriter> ReportFileServices::MakeSignedDataWriter() {
    return std::make_unique<SignedDataWriter>();
}

std::unique_ptr<EncryptedFileWriter> ReportFileServices::MakeEncryptedFileWriter() {
    return std::make_unique<EncryptedFileWriter>();
}

X509* LoadActionSiteEncryptionCertificate(AutoX509& holder) {
    holder = AutoX509();
    try {
        holder = LoadEncryptionCertificate(UnixPlatform::ActionMasthead());
    } catch (const std::exception&) {
        // The caller decides what a report or archive without a certificate means.
    }
    return holder.Get();
}

ReportFileServices& ReportServices() {
    return installedReportFileServices != nullptr ? *installedReportFileServices
                                                  : defaultReportFileServices;
}

void SetReportFileServices(ReportFileServices* services) {
    installedReportFileServices = services;
}
