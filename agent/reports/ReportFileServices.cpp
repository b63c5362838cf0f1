// The report writer's services plugged in, and the action site's encryption certificate.
#include "agent/reports/ReportFileServices.h"

#include "agent/settings/PlatformOptions.h"
#include "agent/sites/masthead/EncryptionCertificate.h"

namespace {

ReportFileServices* installedReportFileServices = nullptr;

} // namespace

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
    if (installedReportFileServices == nullptr) throw MissingReportFileServices();
    return *installedReportFileServices;
}

void SetReportFileServices(ReportFileServices* services) {
    installedReportFileServices = services;
}

bool ReportFileServicesInstalled() {
    return installedReportFileServices != nullptr;
}
