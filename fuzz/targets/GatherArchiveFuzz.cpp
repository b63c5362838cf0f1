// Fuzz target: arbitrary bytes as a site archive unpacked into a site's stage folder. The first
// byte chooses the full-site (even) or the differential (odd) archive, and whether the
// compressed-file head is put in front of the rest (bit 7), so that the fuzzer reaches the
// entries. The list names a few files; the site folder holds old versions of some of them. The
// only failures allowed are the archive's own errors, and after every input nothing but the stage
// folder has changed in the storage folder, and the stage holds only listed names.
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "agent/sites/gather/Gather.h"
#include "files/storage/StoragePath.h"
#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

OpenSSLHashValue Sha256(const std::string& bytes) {
    OpenSSLHashReceiver digest;
    StartReceiveAndEnd(digest(nidSHA256), ConstData(std::string_view(bytes)));
    return digest.Value();
}

std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

// Every path under the folder, with the size of each file.
std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string item = entry.path().string();
        if (entry.is_regular_file()) item += " " + std::to_string(entry.file_size());
        paths.insert(item);
    }
    return paths;
}

// One storage folder with one site, made at the first input and kept.
struct Setting {
    Setting() : root("gather-archive-fuzz", "archive") {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(root.path + "/storage")));
        ::mkdir((root.path + "/storage").c_str(), 0700);
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
        site = Site::CreateSite(SiteType(), URL(U8("http://relay:52311/cgi-bin/opsite1")),
                                U8("opsite1"), U8("a@b"));
        Fuzz::Require(site != nullptr);
        stage = PathOf(site->m_gatherFolder);
        ::mkdir(stage.c_str(), 0700);
        for (const auto& [name, content] : {std::pair<std::string, std::string>{"a", "alpha"},
                                            {"b", "bravo"},
                                            {"c", ""},
                                            {"d", "delta delta"}}) {
            list.AddItem(STDFileItem(STDFileItem::ClientFileType(),
                                     URL(StdToUTF8Ref("http://relay/" + name)), StdToUTF8Ref(name),
                                     Instant(), content.size(), {Sha256(content)}, ManyVersion{1},
                                     ManyVersion{1}, U8("")));
            std::ofstream(PathOf(site->m_siteFolder) + "/" + name, std::ios::binary)
                << "old " << content;
        }
        AllowableHashAlgorithms::PushDefaultAllowed(allowed);
    }
    ~Setting() { std::filesystem::remove_all(root.path + "/storage"); }

    Fuzz::ScratchFolder root;
    AdviceList& advice = AdviceList::TheAdviceList();
    Site* site = nullptr;
    std::string stage;
    STDFileList list{ClientFilesOnly, nullptr};
    HashAlgorithms allowed;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setting setting;
    if (size == 0) return 0;
    std::string stored;
    if (data[0] & 0x80) {
        const ConstData signature = CompressedFileSignature();
        stored.assign(signature.begin(), signature.end());
        stored.append(4, '\0');
    }
    stored.append(reinterpret_cast<const char*>(data + 1), size - 1);
    setting.root.Write(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());

    const std::string storage = setting.root.path + "/storage";
    std::filesystem::remove_all(setting.stage);
    ::mkdir(setting.stage.c_str(), 0700);
    const std::set<std::string> before = Tree(storage);
    Gather gather(setting.advice, *setting.site, setting.allowed);
    const FileLocation archive(StdToUTF8Ref(setting.root.file));
    try {
        if (data[0] & 1)
            gather.ApplyDiffFile(archive, setting.site->m_siteFolder, setting.list);
        else
            gather.ExtractFiles(archive, setting.list);
    } catch (const DebuggableException&) {
    }
    for (const auto& entry : std::filesystem::directory_iterator(setting.stage)) {
        const std::string name = entry.path().filename().string();
        Fuzz::Require(name == "a" || name == "b" || name == "c" || name == "d");
        Fuzz::Require(entry.is_regular_file());
    }
    std::filesystem::remove_all(setting.stage);
    ::mkdir(setting.stage.c_str(), 0700);
    Fuzz::Require(Tree(storage) == before);
    return 0;
}
