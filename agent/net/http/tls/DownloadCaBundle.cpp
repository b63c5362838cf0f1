// Assembling the download-action CA bundle.
#include "agent/net/http/tls/DownloadCaBundle.h"

#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <cstdint>
#include <vector>

namespace {

// Whether something of that kind is at `location`; a failed look-up counts as nothing there.
bool IsRegularFileAt(const FileLocation& location) {
    UnixPlatform::FileItem item;
    return item.Lookup(location) == 0 && item.IsFile();
}

bool IsFolderAt(const FileLocation& location) {
    UnixPlatform::FileItem item;
    return item.Lookup(location) == 0 && item.IsDirectory();
}

std::string PathText(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

class BundleWriter {
public:
    BundleWriter(const FileLocation& target, const CaBundleLog& log)
        : path_(target, FileWritingPath::OpenExistingFile()), writer_(path_, 0), log_(log) {}

    void Log(const std::string& line) const {
        if (log_) log_(line);
    }

    // Appends the whole content of the file at `source`.
    void AppendFile(const FileLocation& source) {
        UnixPlatform::FileReadingPath reading(source, false);
        FileReader reader(reading, 0);
        std::vector<std::uint8_t> block(64 * 1024);
        for (std::uint64_t left = reading.Length(); left > 0;) {
            const std::uint64_t size = left < block.size() ? left : block.size();
            reader >> Data(block.data(), static_cast<std::size_t>(size));
            writer_ << ConstData(block.data(), static_cast<std::size_t>(size));
            left -= size;
        }
    }
    void AppendLineFeed() { writer_ << ConstData("\n"); }

    // Appends each regular file of `folder` named with the extension crt or pem (exact case),
    // each followed by a line feed. A failure ends the walk with `error` and the folder's path;
    // what was appended stays. Answers whether any was appended.
    bool AppendCertificatesOf(const FileLocation& folder, const char* error) {
        bool added = false;
        try {
            if (!IsFolderAt(folder)) return false;
            FileLoop loop;
            // A name that is not text in the locale's code page still names a certificate
            // file: it comes as a binary location.
            for (loop.InspectorStart(folder, UStringRef<UTF8>(), true, true); loop.Unfinished();
                 ++loop) {
                const FileItem& item = *loop;
                if (!item.IsFile()) continue;
                const FileName name = item.Name();
                if (!name.HasExtension(U8("crt"), false) && !name.HasExtension(U8("pem"), false))
                    continue;
                AppendFile(item.Location());
                AppendLineFeed();
                added = true;
                Log("Added " + PathText(item.Location()) + " to the ca bundle");
            }
        } catch (...) {
            Log(error + PathText(folder));
        }
        return added;
    }

    void Close() { path_.Close(); }

private:
    FileWritingPath path_;
    FileWriter writer_;
    const CaBundleLog& log_;
};

std::string SettingText(const char* name) {
    FileLocation location;
    GetSettingValueFileLocation(EncodingCast<UStringRef<UTF8>>(name), location, FileLocation());
    return PathText(location);
}

bool SettingFlag(const char* name) {
    bool value = false;
    GetSettingValueBoolean(EncodingCast<UStringRef<UTF8>>(name), value, false);
    return value;
}

} // namespace

DownloadCaSettings ReadDownloadCaSettings() {
    DownloadCaSettings settings;
    settings.untrustedSitesAllowed = SettingFlag("_ZELClient_Download_UntrustedSites");
    settings.caCertDirectory = SettingText("_ZELClient_Download_CaCertDirectory");
    settings.ignoreDefaultCaCerts = SettingFlag("_ZELClient_Download_IgnoreDefaultCaCerts");
    settings.caCertPath = SettingText("_ZELClient_Download_CaCertPath");
    return settings;
}

bool AllowUntrustedSites() {
    return SettingFlag("_ZELClient_Download_UntrustedSites");
}

const FileLocation GetDefaultCaCertPath() {
    const FileLocation data = StoragePath::GetStorageLocation().Child(U8("__ZELData"));
    const FileLocation test = data.Child(U8("ZEL Support Test")).Child(U8("ca-bundle.crt"));
    UnixPlatform::FileItem item;
    if (item.Lookup(test) == 0) return test;
    return data.Child(U8("ZEL Support")).Child(U8("ca-bundle.crt"));
}

const FileLocation GetAppCaCertPath() {
    return StoragePath::GetStorageLocation().Child(U8("TrustedDownloadCerts"));
}

const FileLocation GetCaCertPath(const FileLocation& target, const DownloadCaSettings& settings,
                                 const CaBundleLog& log) {
    const FileLocation builtIn = GetDefaultCaCertPath();
    if (!IsRegularFileAt(target)) return builtIn;
    BundleWriter bundle(target, log);
    bool added =
        bundle.AppendCertificatesOf(GetAppCaCertPath(), "Error in copying app certificates from: ");
    if (!settings.caCertDirectory.empty())
        added = bundle.AppendCertificatesOf(LocationOf(settings.caCertDirectory),
                                            "Error in copying custom certificates from: ") ||
                added;
    const FileLocation file = LocationOf(settings.caCertPath);
    if (!settings.caCertPath.empty() && IsRegularFileAt(file)) {
        const std::string path = PathText(file);
        try {
            bundle.Log("_ZELClient_Download_CaCertPath is set to: " + path +
                       ". The _ZELClient_Download_CaCertPath setting is deprecated, it is "
                       "recommended to replace it with the _ZELClient_Download_CaCertDirectory "
                       "setting");
            bundle.AppendFile(file);
            bundle.AppendLineFeed();
            added = true;
            bundle.Log("Added " + path + " to the ca bundle");
        } catch (...) {
            bundle.Log("Error in copying custom certificate file set in "
                       "_ZELClient_Download_CaCertPath from: " +
                       path);
        }
    }
    if (added && !settings.ignoreDefaultCaCerts) {
        try {
            bundle.AppendFile(builtIn);
            bundle.Log("Added " + PathText(builtIn) + " to the ca bundle");
        } catch (...) {
            bundle.Log("Error in copying default certificates from: " + PathText(builtIn));
        }
    }
    bundle.Close();
    return added || settings.ignoreDefaultCaCerts ? target : builtIn;
}
