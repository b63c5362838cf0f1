// FileListHeaderSet: the header fields of one site file list: its site version, where the
// full-site and difference archives are, its identifier and source versions, the site-level
// relevance, the display name and the action-site epoch (kept as text and parsed on demand).
// Byte fields hold at most 256 bytes; longer values are cut by whoever fills them.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>
#include <string>

class FileListHeaderSetMaker;

class FileListHeaderSet {
public:
    // The capacity of the URL and difference-list fields.
    static constexpr std::size_t fieldCapacity = 256;

    FileListHeaderSet() = default;
    // The default state: numbers 0, texts empty, versions 0, epoch 1 January 1970, not parsed.
    void Clear() { *this = FileListHeaderSet(); }

    std::uint32_t Version() const { return version_; }
    std::uint32_t UniqueId() const { return uniqueId_; }
    std::uint64_t FullSiteSize() const { return fullSiteSize_; }
    const ManyVersion& SourceVersions() const { return sourceVersions_; }
    UStringRef<UTF8> Relevance() const { return relevance_; }
    UStringRef<UTF8> DisplayName() const { return displayName_; }
    UStringRef<UTF8> EpochText() const { return epochText_; }

    ConstData FullSiteURLText() const { return ConstData(fullSiteURL_); }
    URL FullSiteURL() const { return URL(FullSiteURLText()); }
    ConstData SiteDifferenceBaseURL() const { return ConstData(diffBaseURL_); }
    ConstData SiteDifferenceList() const { return ConstData(diffList_); }
    // The URL of the difference archive from site version `from` to this list's version, or the
    // empty URL when the list names none.
    URL SiteDifferenceURL(unsigned long from) const;

    // Whether the list carries an action-site epoch; parses the epoch text the first time it is
    // true. A text the time parser rejects throws its error and is tried again next time.
    bool UseActionSiteEpochFlag() const;
    // The epoch; the default time until UseActionSiteEpochFlag has answered true.
    const TimeObject& ActionSiteEpoch() const { return epoch_; }

    // Setters, for whoever builds a header set by hand; text fields are cut to 256 bytes.
    void SetVersion(std::uint32_t version) { version_ = version; }
    void SetUniqueId(std::uint32_t id) { uniqueId_ = id; }
    void SetFullSiteSize(std::uint64_t size) { fullSiteSize_ = size; }
    void SetSourceVersions(ConstManyVersionRef versions) {
        sourceVersions_ = ManyVersion(versions);
    }
    void SetFullSiteURLText(ConstData text) { fullSiteURL_ = Capped(text); }
    void SetSiteDifferences(ConstData baseURL, ConstData list);
    void SetRelevance(UStringRef<UTF8> text) { relevance_ = text; }
    void SetDisplayName(UStringRef<UTF8> text) { displayName_ = text; }
    void SetEpochText(UStringRef<UTF8> text);

private:
    friend class FileListHeaderSetMaker;

    static std::string Capped(ConstData text);

    std::uint32_t version_ = 0;
    std::string fullSiteURL_;
    std::uint64_t fullSiteSize_ = 0;
    CopiedUString<UTF8> relevance_;
    std::string diffBaseURL_;
    std::string diffList_;
    std::uint32_t uniqueId_ = 0;
    ManyVersion sourceVersions_;
    mutable TimeObject epoch_;
    mutable bool epochParsed_ = false;
    CopiedUString<UTF8> epochText_;
    CopiedUString<UTF8> displayName_;
};
