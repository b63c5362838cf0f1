// What the gathering tests share: a storage folder with one site in it (its stage folder made),
// file-list entries with SHA-256 hashes, archives in the compressed-file form built from entries,
// and the files of a folder read back. Tests run under the locale given as their parameter.
#pragma once

#include "agent/sites/gather/SiteGatherHooks.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace GatherTesting {

inline std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The names in a folder and their bytes (sub-folders as "<dir>").
inline std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return contents;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        ::lstat((folder + "/" + name).c_str(), &info);
        contents[name] = S_ISDIR(info.st_mode) ? "<dir>" : ReadBytes(folder + "/" + name);
    }
    ::closedir(dir);
    return contents;
}

inline OpenSSLHashValue HashOf(const std::string& bytes, std::int32_t nid = nidSHA256) {
    OpenSSLHashReceiver digest;
    StartReceiveAndEnd(digest(nid), ConstData(std::string_view(bytes)));
    return digest.Value();
}

// A "FILE" entry for `content` named `name`, modified at `modified` (seconds since 1970).
inline STDFileItem Entry(const std::string& name, const std::string& content,
                         std::int64_t modified = 1'700'000'000) {
    return STDFileItem(STDFileItem::ClientFileType(),
                       URL(StdToUTF8Ref("http://relay/files/" + name)), StdToUTF8Ref(name),
                       Instant(modified * 1'000'000), content.size(), {HashOf(content)},
                       ManyVersion{1}, ManyVersion{1}, U8(""));
}

// The list of `entries`, put in name order as a read list is.
inline STDFileList ListOf(std::vector<STDFileItem> entries) {
    STDFileList list(ClientFilesOnly, nullptr);
    std::sort(entries.begin(), entries.end(), [](const STDFileItem& a, const STDFileItem& b) {
        return UTF8ToStd(a.Name().NameURef()) < UTF8ToStd(b.Name().NameURef());
    });
    for (const STDFileItem& entry : entries)
        list.AddItem(entry);
    return list;
}

// One archive entry with the UTF-8 mark and the 4-byte size form (`type` "1": 8 bytes).
inline std::string ArchiveEntry(const std::string& name, const std::string& content,
                                char type = '_',
                                const std::string& date = "Fri, 18 Dec 2026 07:00:00 +0000") {
    std::string entry = "2";
    entry += type;
    entry += static_cast<char>(name.size());
    entry += name;
    entry += static_cast<char>(date.size());
    entry += date;
    std::uint64_t size = content.size();
    for (int i = 0; i < (type == '1' ? 8 : 4); ++i, size >>= 8)
        entry += static_cast<char>(size & 0xFF);
    return entry + content;
}

inline const std::string archiveEnd = std::string("_\0", 2);

// Writes `bytes` in the compressed-file form.
inline void WriteCompressed(const std::string& path, const std::string& bytes) {
    FileWritingPath file(FileLocation(StdToUTF8Ref(path)),
                         FileWritingPath::OpenNewFileOrAsNewFile());
    CompressedFileWriter writer;
    StartReceiveAndEnd(writer(file, 0), ConstData(std::string_view(bytes)));
}

// Every gather hook installed, each doing nothing of note: nothing stops, nothing is logged, a
// site-level relevance is true and a signed file reads without a signer. Tests start from it
// and put in the hooks they look at.
inline SiteGatherHooks QuietHooks() {
    SiteGatherHooks hooks;
    hooks.evaluateRelevance = [](const Site&, const UStringRef<UTF8>&) { return true; };
    hooks.logEntry = [](const Site&, std::string_view) {};
    hooks.readSignedFile = [](const FileLocation&, const SignatureAcceptancePolicy&, SignatureSet&,
                              stack_st_X509*) {};
    hooks.stopped = [] { return false; };
    hooks.stopRequest = [](std::uint32_t) {};
    hooks.agentLog = [](std::string_view) {};
    hooks.downloadLog = [](const Site&, std::string_view, const FileLocation&, bool) {};
    hooks.throttling = [](HeaderHandler&) {};
    hooks.stopIdle = [] {};
    hooks.startIdle = [] {};
    hooks.readAdviceFile = [](NotationHolder&, AdviceList&, MessageFile&) {};
    hooks.setProcessingAction = [] {};
    hooks.updateSite = [](Site&) {};
    return hooks;
}

// A storage folder with one site, under the locale of the test's parameter.
class SiteFixture : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
    }
    void TearDown() override {
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
    }

    Site& MakeSite(const std::string& name = "opsite1", const SiteType& type = SiteType()) {
        Site* site = Site::CreateSite(type, URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + name)),
                                      StdToUTF8Ref(name), U8("a@b"));
        EXPECT_NE(site, nullptr);
        ::mkdir(PathOf(site->m_gatherFolder).c_str(), 0700);
        return *site;
    }
    std::string StagePath(const Site& site) const { return PathOf(site.m_gatherFolder); }

    Testing::TemporaryFolder storage;
    AdviceList& advice = AdviceList::TheAdviceList();
};

} // namespace GatherTesting
