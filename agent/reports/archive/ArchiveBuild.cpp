// Building an archive: selection, copies and hashes, the index, the container.
//
// "Last" holds the copies and index of the last delivered archive; a file whose time and size
// match its record there (and whose copy in "Last" still has the recorded size) is not copied
// again and keeps its recorded hashes. Everything else is copied into "Next" and hashed there, so
// that the container is written from files that no longer change. The index lists every selected
// file; the container holds the index, the new copies and, with send-all, the unchanged copies
// from "Last". An over-size archive keeps no copies: its container holds the index alone.
#include "agent/reports/archive/ArchiveBuild.h"

#include "agent/reports/archive/ArchiveEncryption.h"
#include "agent/reports/archive/ArchiveIndex.h"
#include "agent/reports/archive/ArchiveMerge.h"
#include "agent/reports/archive/ArchiveNames.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/reportseq/DataBufferer.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <exception>
#include <string>

namespace {

// The CPU budget of the container writer, balanced through the services.
class ArchiveBuildBudget : public CpuBudget {
public:
    explicit ArchiveBuildBudget(ArchiveBuildServices& services) : services_(services) {}
    void Balance() override { services_.BalanceCpu(); }

private:
    ArchiveBuildServices& services_;
};

void CheckStop(ArchiveBuildServices& services) {
    if (services.StopRequested()) throw ArchiveManagerAbort();
}

std::uint32_t SendAllSetting() {
    return ZELClientSettingStore().GetUInt32WithDefault(U8("_ZELClient_ArchiveManager_SendAll"), 0);
}

std::uint64_t MaxArchiveSizeSetting() {
    return ZELClientSettingStore().GetUInt64WithDefault(
        U8("_ZELClient_ArchiveManager_MaxArchiveSize"), 1000000);
}

// The previous index; when it cannot be read, both folders are emptied and every file is new.
// The index names every file by its UTF-8 URL and name, so no transcoding context is needed.
void ReadPreviousIndex(const ArchiveFolders& folders, STDFileList& previous) {
    try {
        ReadSTDFileList(folders.lastIndex, 0, previous, nullptr);
    } catch (const std::exception&) {
        previous.Reset();
        folders.CleanArchive();
    }
}

// Selects the regular files that one file set names: the file itself, or the files of the
// folder that match the set's name pattern (sub-folders are not entered). A set without a
// location and a dangling link in the folder select nothing; neither stops the archive.
void SelectFileSet(const SettingItem& set, const STDFileList& previous, STDFileList& current) {
    const FileName setName = ConditionFileSetName(set.name.Ref());
    if (setName.IsEmpty() || set.value.Ref().IsEmpty()) return;
    FileLocation location;
    const AutoUString<UTF8> pattern = MakeFileLocationWithWildcard(set.value.Ref(), location);
    if (HoldsEntry(location, false))
        return ArchiveSelectedFile(previous, current, setName, location);
    if (!HoldsEntry(location, true)) return;
    // Dangling links are listed as items that are no file, rather than failing the listing.
    FileLoop loop;
    for (loop.InspectorStart(location, pattern.Ref(), false, false, true); loop.Unfinished();
         ++loop) {
        if (loop->IsFile()) ArchiveSelectedFile(previous, current, setName, loop->Location());
    }
}

STDFileItem WithContent(const STDFileItem& item, std::uint64_t size,
                        const std::vector<OpenSSLHashValue>& hashes) {
    return STDFileItem(item.Type(), item.GetURL(), item.Name().NameURef(), item.Modified(), size,
                       hashes, item.CreationVersions(), item.ModificationVersions(),
                       item.HAURLName());
}

// The recorded copy in "Last" still describes the file.
bool Unchanged(const STDFileItem& record, const STDFileItem& item, const FileLocation& last) {
    using UnixPlatform::FileItem;
    if (FileItem::RoundToFileSystem(record.Modified()) !=
            FileItem::RoundToFileSystem(item.Modified()) ||
        record.Size() != item.Size()) {
        return false;
    }
    FileItem kept;
    return kept.Lookup(last.Child(record.Name().NameURef())) == 0 && kept.IsFile() &&
           kept.Info().Size() == record.Size();
}

// Takes the recorded size and hashes of an unchanged file, or copies it into "Next" and hashes
// the copy. Returns the size.
std::uint64_t CollectItem(const ArchiveFolders& folders, const STDFileList& previous,
                          STDFileList& current, std::uint32_t index,
                          const std::vector<std::string>& algorithmNames) {
    const STDFileItem& item = current[index];
    const STDFileItem* record = previous.FindByPreHAURL(item.GetURL());
    if (record && Unchanged(*record, item, folders.last)) {
        current.Set(index) = WithContent(item, record->Size(), record->Hashes());
        return record->Size();
    }
    const FileLocation source = UnixPlatform::ResolveFileURL(URLInfo(item.GetURL()));
    const FileLocation copy = folders.next.Child(item.Name().NameURef());
    ForceCopyFileWithRetry(source, copy, ClientFileRetryLog::The());
    std::vector<OpenSSLHashValue> hashes;
    GetHashes(algorithmNames, copy, hashes);
    const std::uint64_t size = ::FileItem(copy).Info().Size();
    current.Set(index) = WithContent(item, size, hashes);
    return size;
}

// Copies and hashes what changed; a file that fails is listed without a copy. Returns the total
// size of the selected files.
std::uint64_t CollectFiles(ArchiveBuildServices& services, const ArchiveFolders& folders,
                           const STDFileList& previous, STDFileList& current,
                           const std::vector<std::string>& algorithmNames) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < current.Count(); ++i) {
        try {
            total += CollectItem(folders, previous, current, i, algorithmNames);
        } catch (const std::exception&) {
            const FileLocation copy = folders.next.Child(current[i].Name().NameURef());
            services.DebugMessage("ArchiveManager: BuildArchive: error checking or copying file.",
                                  copy);
            try {
                ForceNonexistenceWithRetry(copy, ClientFileRetryLog::The());
            } catch (const std::exception&) {
                // The container only takes copies that the index lists with their hashes; a
                // copy left behind is replaced or pruned later.
            }
        }
        CheckStop(services);
    }
    return total;
}

// Writes "Next"/"Index.tmp", signed when `certificate` and `key` are given.
void WriteIndex(ArchiveBuildServices& services, const ArchiveFolders& folders,
                const ArchiveIndexHead& head, const STDFileList& current, X509* certificate,
                EVP_PKEY* key, const std::string& digestName) {
    UnixPlatform::FileWritingPath path;
    path.OpenNewOrAsNew(folders.nextIndexTmp);
    FileDataSink sink(path, 0);
    std::unique_ptr<SignedDataWriter> signer;
    DataReceiver* chain = &sink;
    if (certificate && key) {
        signer = services.MakeSignedDataWriter();
        if (!signer) throw NoArchiveEnvelopeWriter();
        chain = &(*signer)(sink, certificate, key, StdToUTF8Ref(digestName), nullptr);
    }
    DataBufferer<512> out(*chain);
    out.Start();
    WriteIndexHead(out, head);
    const IANANamedTextEncoding exchange = services.ExchangeEncoding();
    for (std::uint32_t i = 0; i < current.Count(); ++i)
        OutputEntry(out, current[i], exchange);
    CheckStop(services);
    services.BalanceCpu();
    WriteIndexClosing(out);
    out.ReceiveEnd();
    path.Close();
}

// Deletes the copies of an over-size archive; the reserved names stay.
void DropCopies(const FileLocation& next) {
    for (FileLoop loop(next, U8(""), false); loop.Unfinished(); ++loop) {
        if (!loop->IsFile() || ArchivedReservedName(loop->Location().Name().NameURef())) continue;
        ForceNonexistenceWithRetry(loop->Location(), ClientFileRetryLog::The());
    }
}

struct ContainerChoices {
    ArchiveWriter::MaxFileSize maxFileSize = ArchiveWriter::MaxFileSize32;
    ArchiveWriter::FilenameEncoding encoding = ArchiveWriter::FilenameLocal;
    bool sendAll = false;
};

// Writes "Next"/"Archive.dat" from its start, compressed, through the encrypter for `recipient`
// when one is given.
void WriteContainer(ArchiveBuildServices& services, const ArchiveFolders& folders,
                    const ContainerChoices& choices, const STDFileList& current, X509* recipient) {
    UnixPlatform::FileWritingPath path;
    path.OpenNewOrAsNew(folders.nextArchive);
    ArchiveBuildBudget budget(services);
    const auto stop = [&services] { return services.StopRequested(); };
    const Instant now = services.Now();
    if (!recipient) {
        ArchiveWriter writer(path, ArchiveWriter::FormatCompressed, choices.maxFileSize,
                             choices.encoding);
        BuildArchiveFile(writer, folders, choices.sendAll, current, &budget, stop, now);
    } else {
        const std::unique_ptr<EncryptedFileWriter> encrypter = services.MakeEncryptedFileWriter();
        if (!encrypter) throw NoArchiveEnvelopeWriter();
        FileDataSink sink(path, 0);
        ArchiveWriter writer((*encrypter)(sink, recipient, Crypto().EVP_aes_256_cbc()),
                             ArchiveWriter::FormatCompressed, choices.maxFileSize,
                             choices.encoding);
        BuildArchiveFile(writer, folders, choices.sendAll, current, &budget, stop, now);
    }
    path.Close();
}

// Whether the index is signed: the server accepts client authentication, the agent holds its
// certificate and key, and a digest is named.
bool SigningCredentials(ArchiveBuildServices& services,
                        const std::vector<std::string>& algorithmNames, X509*& certificate,
                        EVP_PKEY*& key) {
    certificate = nullptr;
    key = nullptr;
    if (algorithmNames.empty() || !services.IsAuthenticationCompatible()) return false;
    return services.SigningCredentials(certificate, key);
}

ArchiveEncryptionNotices& EncryptionNotices() {
    static ArchiveEncryptionNotices notices;
    return notices;
}

void Build(ArchiveBuildServices& services, const ArchiveFolders& folders, std::uint64_t computerId,
           const std::vector<std::string>& algorithmNames) {
    folders.CleanNextArchive();
    folders.CreateDirectories();
    const std::uint32_t sendAll = SendAllSetting();

    STDFileList previous(ClientFilesOnly, nullptr);
    ReadPreviousIndex(folders, previous);

    const ArchiveSettingsList sets;
    STDFileList current(ClientFilesOnly, nullptr);
    for (std::uint32_t i = 0; i < sets.GetArchiveCount(); ++i) {
        SelectFileSet(sets.GetSettingItem(i), previous, current);
        CheckStop(services);
    }
    archiveState = BuildingIndex;

    ArchiveIndexHead head;
    head.computerId = computerId;
    head.archiveSize = CollectFiles(services, folders, previous, current, algorithmNames);
    head.overSize = head.archiveSize > MaxArchiveSizeSetting();
    head.sendAll = sendAll;
    head.date = services.Now();
    for (std::uint32_t i = 0; i < sets.GetArchiveCount(); ++i)
        head.fileSets.push_back(sets.GetSettingItem(i));
    services.BalanceCpu();

    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    SigningCredentials(services, algorithmNames, certificate, key);
    WriteIndex(services, folders, head, current, certificate, key,
               algorithmNames.empty() ? std::string() : algorithmNames.front());

    if (head.overSize) {
        DropCopies(folders.next);
        services.BalanceCpu();
    }
    archiveState = BuildingArchive;

    const std::string setting = services.ReportEncryption();
    X509* recipient = nullptr;
    const bool encrypt = DecideArchiveEncryption(
        setting, services.IsEncryptionCompatible(),
        [&] { return (recipient = services.LoadEncryptionCertificate()) != nullptr; },
        [&](std::string_view text) { services.LogEntry(text); }, EncryptionNotices());

    ContainerChoices choices;
    choices.maxFileSize = services.IsArchive64Compatible() ? ArchiveWriter::MaxFileSize64
                                                           : ArchiveWriter::MaxFileSize32;
    choices.encoding =
        services.ArchiveAllowUTF8() ? ArchiveWriter::FilenameUTF8 : ArchiveWriter::FilenameLocal;
    choices.sendAll = sendAll != 0 && !head.overSize;
    if (!encrypt) {
        WriteContainer(services, folders, choices, current, nullptr);
    } else {
        try {
            WriteContainer(services, folders, choices, current, recipient);
        } catch (const OpenSSLError&) {
            if (setting != "optional") throw;
            WriteContainer(services, folders, choices, current, nullptr);
        } catch (const NoArchiveEnvelopeWriter&) {
            if (setting != "optional") throw;
            WriteContainer(services, folders, choices, current, nullptr);
        }
    }
    MoveFileWithRetry(folders.nextIndexTmp, folders.nextIndex, ClientFileRetryLog::The());
}

} // namespace

void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                  const std::vector<std::string>& algorithmNames) {
    ArchiveBuildServices& services = ArchiveBuilding();
    try {
        Build(services, folders, computerId, algorithmNames);
    } catch (const std::exception& failure) {
        services.DebugMessage(std::string("ArchiveManager: BuildArchive: ") + failure.what());
        try {
            folders.CleanArchive();
        } catch (const std::exception&) {
            // The next build finds no index it can trust and starts over.
        }
        archiveState = Idle;
        throw ArchiveManagerBuildArchiveError();
    }
}
