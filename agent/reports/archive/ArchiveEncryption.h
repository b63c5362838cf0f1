// Whether an archive is encrypted in transit: decided from the report-encryption setting
// ("required", "optional", anything else), whether the server accepts encryption and whether the
// encryption certificate loads. The main-log notices of success and of clear-text transit are
// written once per process (per ArchiveEncryptionNotices).
#pragma once

#include <functional>
#include <string_view>

// The notices already written by this process.
struct ArchiveEncryptionNotices {
    bool encrypted = false;
    bool inTheClear = false;
};

// True: encrypt; false: write in the clear. `loadCertificate` is asked only when the setting asks
// for encryption and the server accepts it; it answers whether the certificate loaded (a failure
// of any kind counts as not loaded). With "required" and no way to encrypt, the main log hears
// why and ExceptionPL carries the failure text.
bool DecideArchiveEncryption(std::string_view setting, bool serverAccepts,
                             const std::function<bool()>& loadCertificate,
                             const std::function<void(std::string_view)>& mainLog,
                             ArchiveEncryptionNotices& notices);
