// The encryption decision for an archive.
#include "agent/reports/archive/ArchiveEncryption.h"

#include "foundation/text/errors/ExceptionPL.h"

namespace {

bool Encrypted(const std::function<void(std::string_view)>& mainLog,
               ArchiveEncryptionNotices& notices) {
    if (!notices.encrypted) mainLog("Encryption: archive transit is encrypted");
    notices.encrypted = true;
    return true;
}

} // namespace

bool DecideArchiveEncryption(std::string_view setting, bool serverAccepts,
                             const std::function<bool()>& loadCertificate,
                             const std::function<void(std::string_view)>& mainLog,
                             ArchiveEncryptionNotices& notices) {
    if (setting == "required") {
        if (!serverAccepts) {
            mainLog("Encryption: encryption required and server is not compatible; archive not "
                    "sent");
            throw ExceptionPL("Not sending archive; encryption required and server is not "
                              "compatible");
        }
        if (loadCertificate()) return Encrypted(mainLog, notices);
        mainLog("Encryption: encryption required and no certificate; archive not sent");
        throw ExceptionPL("Not sending archive; encryption required and encryption certificate "
                          "could not be loaded");
    }
    if (setting != "optional" || !serverAccepts) return false;
    if (loadCertificate()) return Encrypted(mainLog, notices);
    if (!notices.inTheClear) {
        mainLog(
            "Encryption: optional encryption with no certificate; archive transit in the clear");
    }
    notices.inTheClear = true;
    return false;
}
