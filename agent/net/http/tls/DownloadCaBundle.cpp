// Assembling the download-action CA bundle.
#include "agent/net/http/tls/DownloadCaBundle.h"

#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/ConstData.h"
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

class BundleWriter {
public:
    explicit BundleWriter(const FileLocation& target)
        : path_(target, FileWritingPath::OpenExistingFile()), writer_(path_, 0) {}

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
    // each followed by a line feed. Answers whether any was appended.
    bool AppendCertificatesOf(const FileLocation& folder) {
        bool added = false;
        FileLoop loop;
        // A name that is not text in the locale's code page still names a certificate file: it
        // comes as a binary location.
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
        }
        return added;
    }

    void Close() { path_.Close(); }

private:
    FileWritingPath path_;
    FileWriter writer_;
};

FileLocation SettingLocation(const char* name) {
    FileLocation location;
    GetSettingValueFileLocation(EncodingCast<UStringRef<UTF8>>(name), location, FileLocation());
    return location;
}

} // namespace

bool AllowUntrustedSites() {
    bool allow = false;
    GetSettingValueBoolean(U8("_ZELClient_Download_UntrustedSites"), allow, false);
    return allow;
}

const FileLocation GetDefaultCaCertPath() {
    const FileLocation data = StoragePath::GetStorageLocation().Child(U8("__ZELData"));
    const FileLocation test = data.Child(U8("ZEL Support Test")).Child(U8("ca-bundle.crt"));
    UnixPlatform::FileItem item;
    if (item.Lookup(test) == 0) return test;
    return data.Child(U8("ZEL Support")).Child(U8("ca-bundle.crt"));
}

const FileLocation GetCaCertPath(const FileLocation& target) {
    const FileLocation builtIn = GetDefaultCaCertPath();
    if (!IsRegularFileAt(target)) return builtIn;
    BundleWriter bundle(target);
    bool added = false;
    const FileLocation trusted =
        StoragePath::GetStorageLocation().Child(U8("TrustedDownloadCerts"));
    if (IsFolderAt(trusted)) added = bundle.AppendCertificatesOf(trusted) || added;
    const FileLocation folder = SettingLocation("_ZELClient_Download_CaCertDirectory");
    if (!folder.IsEmpty() && IsFolderAt(folder))
        added = bundle.AppendCertificatesOf(folder) || added;
    const FileLocation file = SettingLocation("_ZELClient_Download_CaCertPath");
    if (!file.IsEmpty() && IsRegularFileAt(file)) {
        bundle.AppendFile(file);
        bundle.AppendLineFeed();
        added = true;
    }
    bool ignoreBuiltIn = false;
    GetSettingValueBoolean(U8("_ZELClient_Download_IgnoreDefaultCaCerts"), ignoreBuiltIn, false);
    if (added && !ignoreBuiltIn) bundle.AppendFile(builtIn);
    bundle.Close();
    return added || ignoreBuiltIn ? target : builtIn;
}
