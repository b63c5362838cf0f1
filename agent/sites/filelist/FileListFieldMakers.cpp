// The header, entry and entry-part readers of a site file list.
#include "agent/sites/filelist/FileListFieldMakers.h"

#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/transform/STDFileTransform.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLPathRewriting.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"

#include <algorithm>

namespace {

// Turns the fields of a site file list into a header set and a series of file items. A token table
// maps a field's name to a receiver aimed at the matching member, and unlisted names are
// discarded. Header values go straight to the target set, while an entry's values are gathered
// first and become an STDFileItem in ReceiveEnd. The receivers are members used again from field
// to field, so one field must end before the next starts.
constexpr std::size_t cFieldCapacity = 256;
constexpr std::size_t cTypeCapacity = 32;

enum HeaderField {
    ignoredHeader,
    versionHeader,
    fullSiteURLHeader,
    fullSiteSizeHeader,
    diffBaseHeader,
    diffListHeader,
    uniqueIdHeader,
    sourceVersionsHeader,
    epochHeader,
    relevanceHeader,
    displayNameHeader
};

// The last row, with a null name, carries the value that StartField treats as a field to discard.
constexpr TokenTableAssociation<HeaderField> cHeaderFields[] = {
    {"actionsiteepoch", epochHeader},
    {"fullsiteurl", fullSiteURLHeader},
    {"fullsiteurlsize", fullSiteSizeHeader},
    {"sitediffbaseurl", diffBaseHeader},
    {"sitedifflist", diffListHeader},
    {"sitedisplayname", displayNameHeader},
    {"source-versions", sourceVersionsHeader},
    {"unique-id", uniqueIdHeader},
    {"version", versionHeader},
    {"x-relevant-when", relevanceHeader},
    {nullptr, ignoredHeader}};
const TokenTable<HeaderField> cHeaderTable(cHeaderFields);

enum EntryField {
    ignoredEntry,
    urlEntry,
    utf8urlEntry,
    nameEntry,
    utf8nameEntry,
    typeEntry,
    modifiedEntry,
    sizeEntry,
    // sizeEntry is 7, so the explicit value leaves 8 unused and creationEntry becomes 10.
    sha1Entry = 9,
    creationEntry,
    modificationEntry,
    haurlnameEntry,
    agentSizeEntry,
    agentSha1Entry,
    agentTransformEntry,
    encryptedEntry,
    hashInfoEntry,
    agentHashInfoEntry
};

// "hash" and "sha1" share one value, so both spellings fill the same member.
constexpr TokenTableAssociation<EntryField> cEntryFields[] = {
    {"agent-hashinfo", agentHashInfoEntry},
    {"agent-sha1", agentSha1Entry},
    {"agent-size", agentSizeEntry},
    {"agent-transform", agentTransformEntry},
    {"creation-versions", creationEntry},
    {"encrypted-data", encryptedEntry},
    {"hash", sha1Entry},
    {"hashinfo", hashInfoEntry},
    {"haurlname", haurlnameEntry},
    {"modification-versions", modificationEntry},
    {"modified", modifiedEntry},
    {"name", nameEntry},
    {"sha1", sha1Entry},
    {"size", sizeEntry},
    {"type", typeEntry},
    {"url", urlEntry},
    {"utf8name", utf8nameEntry},
    {"utf8url", utf8urlEntry},
    {nullptr, ignoredEntry}};
const TokenTable<EntryField> cEntryTable(cEntryFields);

bool IsBlank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Returns a view into the caller's bytes, not a copy. A piece made up of blanks alone comes back
// empty, since the first loop stops at the end.
ConstData TrimmedPiece(const std::uint8_t* begin, const std::uint8_t* end) {
    while (begin != end && IsBlank(*begin))
        ++begin;
    while (end != begin && IsBlank(end[-1]))
        --end;
    return ConstData(begin, end);
}

bool HasAlgorithm(const std::vector<OpenSSLHashValue>& hashes, std::int32_t nid) {
    return std::any_of(hashes.begin(), hashes.end(),
                       [nid](const OpenSSLHashValue& h) { return h.GetAlgorithm() == nid; });
}

// The SHA-1 field's digest joins the list unless a SHA-1 is there already.
void AddSha1(const std::string& digest, std::vector<OpenSSLHashValue>& hashes) {
    // An empty digest means that the field was absent or gave no bytes. A SHA-1 already taken from
    // a hashinfo field wins over this one.
    if (digest.empty() || HasAlgorithm(hashes, nidSHA1)) return;
    hashes.emplace_back(ConstData(digest), nidSHA1);
}

bool AllZero(const ManyVersion& version) {
    return std::all_of(version.begin(), version.end(), [](std::uint32_t part) { return !part; });
}

UStringRef<UTF8> AsUTF8(const std::string& bytes) {
    return StdToUTF8Ref(bytes);
}

} // namespace

DataReceiver& CappedFieldFiller::operator()(std::string& target, std::size_t capacity,
                                            DataFilter& filter) {
    // Target and filter are kept as pointers and must live until ReceiveEnd. The target is not
    // emptied here; that is left to the owner of the field, as in FileListEntryMaker::Start.
    target_ = &target;
    capacity_ = capacity;
    filter_ = &filter;
    return *this;
}

void CappedFieldFiller::Keep(ConstData bytes) {
    // The min keeps the unsigned subtraction from wrapping if the target is already longer than
    // the capacity. With capacity 256 and 250 bytes held, room is 6, so 6 of 10 new bytes are kept
    // and the rest are dropped.
    const std::size_t room = capacity_ - std::min(capacity_, target_->size());
    const std::size_t kept = std::min<std::size_t>(room, bytes.Size());
    target_->append(bytes.begin(), bytes.begin() + kept);
}

void CappedFieldFiller::Receive(ConstData bytes) {
    ConstBuffer in(bytes);
    // One pass may not use up the input, because the filter can write at most 256 bytes at a time.
    // Input is still consumed after the target is full, so an overlong value is cut short without
    // an error.
    while (!in.IsEmpty()) {
        std::uint8_t room[256];
        Buffer out(Data(room, room + sizeof room));
        (*filter_)(in, out);
        Keep(ConstData(room, out.Cursor()));
    }
}

void CappedFieldFiller::ReceiveEnd() {
    std::uint8_t room[256];
    Buffer out(Data(room, room + sizeof room));
    // A filter may hold back bytes until it knows that the input has ended; they count against the
    // capacity like the others.
    filter_->Flush(out);
    Keep(ConstData(room, out.Cursor()));
}

void UTF8TextCollector::Receive(ConstArrayOf<std::uint8_t> units) {
    text_.append(units.begin(), units.end());
}

// The target is assigned once, when the field is complete, so it never shows half a value.
void UTF8TextCollector::ReceiveEnd() {
    *target_ = StdToUTF8Ref(text_);
}

FileListHeaderSetMaker::FileListHeaderSetMaker() : transcoder_(collector_, "iso-8859-1") {}

void FileListHeaderSetMaker::Reset() {
    target_->Clear();
}

DataReceiver& FileListHeaderSetMaker::Text(CopiedUString<UTF8>& target) {
    // Text runs through decoder_, then transcoder_, then collector_. The collector is aimed at the
    // target first, and the head of the chain is what the caller feeds.
    collector_(target);
    return decoder_(transcoder_);
}

DataReceiver& FileListHeaderSetMaker::StartField(std::uint64_t, ConstData name) {
    FileListHeaderSet& t = *target_;
    switch (cHeaderTable[name]) {
    case versionHeader:
        return integer_(t.version_);
    case fullSiteURLHeader:
        return filler_(t.fullSiteURL_, FileListHeaderSet::fieldCapacity);
    case fullSiteSizeHeader:
        return uint64_(t.fullSiteSize_);
    case diffBaseHeader:
        return filler_(t.diffBaseURL_, FileListHeaderSet::fieldCapacity);
    case diffListHeader:
        return filler_(t.diffList_, FileListHeaderSet::fieldCapacity);
    case uniqueIdHeader:
        return integer_(t.uniqueId_);
    case sourceVersionsHeader:
        return version_(t.sourceVersions_);
    case epochHeader:
        // The parsed epoch belongs to the old text, so it is dropped before new text arrives.
        t.epochParsed_ = false;
        t.epoch_ = TimeObject();
        return Text(t.epochText_);
    case relevanceHeader:
        return Text(t.relevance_);
    case displayNameHeader:
        return Text(t.displayName_);
    case ignoredHeader:
        break;
    }
    return DataReceiver::Ignore();
}

// Expects an algorithm name and a hex digest parted by a comma: " sha1 , 0a0b " gives "sha1" and
// the two bytes 0a 0b. Empty pieces are skipped, so "sha1,,0a0b," reads the same, while one piece
// or three throw BadHashInfo.
void AddHashInfo(ConstData value, std::vector<OpenSSLHashValue>& hashes) {
    ConstData pieces[2];
    int count = 0;
    const std::uint8_t* start = value.begin();
    for (const std::uint8_t* p = value.begin();; ++p) {
        // The end of the value counts as a comma, so the last piece is handled by the same code.
        // The end test comes first because the end must not be dereferenced.
        if (p != value.end() && *p != ',') continue;
        const ConstData piece = TrimmedPiece(start, p);
        if (piece.Size() != 0) {
            if (count == 2) throw BadHashInfo();
            pieces[count++] = piece;
        }
        if (p == value.end()) break;
        start = p + 1;
    }
    if (count != 2) throw BadHashInfo();
    const std::string digest = HexDecode(pieces[1]);
    try {
        OpenSSLHashValue hash(ConstData(digest),
                              UStringRef<UTF8>(pieces[0].begin(), pieces[0].end()));
        // The first hash of an algorithm stays, and later ones are ignored.
        if (!HasAlgorithm(hashes, hash.GetAlgorithm())) hashes.push_back(hash);
    } catch (const InvalidHashAlgorithmNID&) {
        // An algorithm the crypto library cannot name: the hash is left out.
    }
}

FileListEntryMaker::FileListEntryMaker() : message_(*this) {}

// Keeps a pointer to the receiver, which must therefore outlive the reading of the entries sent to
// the returned line receiver.
LineReceiver& FileListEntryMaker::operator()(FileListEntryReceiver& receiver) {
    receiver_ = &receiver;
    return message_;
}

void FileListEntryMaker::Start(std::uint64_t) {
    // The maker is reused for the next entry, and the capped filler appends, so a field left
    // uncleared would leak from one file's entry into the following one.
    for (std::string* field :
         {&utf8url_, &utf8name_, &url_, &name_, &modified_, &sha1_, &type_, &haurlname_,
          &agentSha1_, &agentTransform_, &encrypted_, &hashInfo_, &agentHashInfo_})
        field->clear();
    size_ = 0;
    agentSize_ = 0;
    creation_ = ManyVersion();
    modification_ = ManyVersion();
    hashes_.clear();
    storedHashes_.clear();
}

DataReceiver& FileListEntryMaker::StartField(std::uint64_t, ConstData name) {
    switch (cEntryTable[name]) {
    case urlEntry:
        return filler_(url_, cFieldCapacity);
    case utf8urlEntry:
        return filler_(utf8url_, cFieldCapacity);
    case nameEntry:
        return filler_(name_, cFieldCapacity);
    case utf8nameEntry:
        return filler_(utf8name_, cFieldCapacity);
    case typeEntry:
        return filler_(type_, cTypeCapacity);
    case modifiedEntry:
        return filler_(modified_, cFieldCapacity);
    case haurlnameEntry:
        return filler_(haurlname_, cFieldCapacity);
    case sha1Entry:
        return filler_(sha1_, cFieldCapacity, hex_());
    case agentSha1Entry:
        return filler_(agentSha1_, cFieldCapacity, hex_());
    case agentTransformEntry:
        // A fresh decoder is needed because this one serves two fields, and an unfinished group
        // from an earlier value would corrupt the next.
        base64_ = Base64Decoder();
        return filler_(agentTransform_, cFieldCapacity, base64_);
    case encryptedEntry:
        base64_ = Base64Decoder();
        return filler_(encrypted_, cFieldCapacity, base64_);
    case sizeEntry:
        return uint64_(size_);
    case agentSizeEntry:
        return uint64_(agentSize_);
    case creationEntry:
        return version_(creation_);
    case modificationEntry:
        return version_(modification_);
    case hashInfoEntry:
        // Collected as text and parsed in EndField, since name and digest can be told apart just
        // when the whole value is there.
        return string_(hashInfo_);
    case agentHashInfoEntry:
        return string_(agentHashInfo_);
    case ignoredEntry:
        break;
    }
    return DataReceiver::Ignore();
}

// Runs after every field, and a non-empty string is the sign that a hashinfo value has just ended.
// It is emptied before parsing, so the next field's end does not parse it again, even if parsing
// throws. Repeated hashinfo fields thus add one hash per algorithm.
void FileListEntryMaker::EndField(std::uint64_t) {
    if (!hashInfo_.empty()) {
        const std::string value = std::move(hashInfo_);
        hashInfo_.clear();
        AddHashInfo(ConstData(value), hashes_);
    } else if (!agentHashInfo_.empty()) {
        const std::string value = std::move(agentHashInfo_);
        agentHashInfo_.clear();
        AddHashInfo(ConstData(value), storedHashes_);
    }
}

LineReceiver& FileListEntryMaker::StartBody(std::uint64_t) {
    return IgnoreLineReceiver::Instance();
}

// Prefers utf8url, then url. A plain url is used as it stands when the context says that no
// conversion is required; without a context it is converted: decoded to UTF-8 from the ZQV
// encoding, then percent-encoded again. With neither field the URL is empty, which makes
// ReceiveEnd drop the entry.
URL FileListEntryMaker::EntryURL() const {
    if (!utf8url_.empty()) return URL(AsUTF8(utf8url_));
    if (url_.empty()) return URL();
    if (context_ != nullptr && !context_->RequiredForZqvAndUTF8()) return URL(ConstData(url_));
    const AutoUString<UTF8> text = PercentDecodeToUTF8WithEncoding(
        AsUTF8(url_), GetZQVNamedTextEncoding(), CharacterSet::Stop);
    return PercentEncodeURL(URL(text.Ref()));
}

// Follows the same choice as EntryURL, but the result stays decoded, because it is a name and not
// a URL.
AutoUString<UTF8> FileListEntryMaker::EntryName() const {
    if (!utf8name_.empty()) return PercentDecodeUTF8(AsUTF8(utf8name_));
    if (context_ != nullptr && !context_->RequiredForZqvAndUTF8())
        return PercentDecodeUTF8(AsUTF8(name_));
    return PercentDecodeToUTF8WithEncoding(AsUTF8(name_), GetZQVNamedTextEncoding(),
                                           CharacterSet::Stop);
}

void FileListEntryMaker::ReceiveEnd(std::uint64_t) {
    // An entry without modification versions counts as last modified in the versions that created
    // it.
    if (AllZero(modification_)) modification_ = creation_;
    const URL url = EntryURL();
    // An incomplete entry is skipped silently, without an exception. The name field must be
    // present even when utf8name supplies the text; a missing size or hash does not stop the
    // entry.
    if (url.UText().IsEmpty() || type_.empty() || name_.empty() || modified_.empty()) return;
    const AutoUString<UTF8> name = EntryName();
    // A file the agent keeps takes its name as its place in the site folder.
    if (type_ == "FILE") RequirePlainFileName(name.Ref());
    // Done here and not in StartField, so that hashinfo fields take precedence wherever they stand
    // in the entry.
    AddSha1(sha1_, hashes_);
    const Instant modified(TextToTime(AsUTF8(modified_)));
    STDFileItem item(AsUTF8(type_), url, name.Ref(), modified, size_, hashes_, creation_,
                     modification_, AsUTF8(haurlname_));
    // A transform takes precedence over encrypted metadata. The agent-side size and hashes reach
    // the item just in this branch, so without a transform they have no effect.
    if (!agentTransform_.empty()) {
        AddSha1(agentSha1_, storedHashes_);
        ConstBuffer serialised{ConstData(agentTransform_)};
        item.SetStorage(ReadSTDFileTransform(serialised), agentSize_, storedHashes_);
    } else if (!encrypted_.empty()) {
        item.SetEncryptedMetadata(ConstData(encrypted_));
    }
    receiver_->ReceiveFileListEntry(item);
}

void FileListPartMaker::Start(std::uint64_t) {
    // Reset for each part, so a part without a content type is read as plain text and does not
    // inherit the type of the part before it.
    contentType_.Reset(MIMEType::textPlain);
}

DataReceiver& FileListPartMaker::StartField(std::uint64_t, ConstData name) {
    if (name == ConstData("content-type")) return field_(contentType_);
    return DataReceiver::Ignore();
}

LineReceiver& FileListPartMaker::StartBody(std::uint64_t) {
    // Only plain text bodies hold entries; the lines of other parts are read and discarded.
    if (contentType_.Type() == MIMEType::textPlain) return *entryLines_;
    return IgnoreLineReceiver::Instance();
}
