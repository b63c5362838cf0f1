// DownloadList: the items, the unpacking of their hash and size texts, their file names, the
// list's questions and the hash-mismatch report.
#include "agent/actions/downloads/DownloadList.h"

#include "agent/actions/downloads/DownloadText.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/numerals/AsciiNumerals.h"

using namespace DownloadText;

DownloadFileInfo::DownloadFileInfo(std::string_view urlText, std::string_view sizeText,
                                   std::string_view hashText, std::string_view name, bool required,
                                   bool byOrdinal, std::uint32_t ordinal, bool alreadyPresent)
    : name(name), url(StdToUTF8Ref(TrimAsciiWhiteSpace(urlText))), required(required),
      alreadyPresent(alreadyPresent), byOrdinal(byOrdinal), ordinal(ordinal) {
    std::uint64_t size = 0;
    UnpackFileSize(sizeText, this->sizeText, size);
    UnpackHashAlgorithmAndValue(hashText, hashAlgorithm, hashValue);
}

bool DownloadFileInfo::UnpackHashAlgorithmAndValue(std::string_view text, std::string& algorithm,
                                                   std::string& value) {
    algorithm.clear();
    value.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
    if (text.find(':', colon + 1) != std::string_view::npos) return false;
    std::string foundAlgorithm = LowerCase(text.substr(0, colon));
    std::string foundValue = LowerCase(text.substr(colon + 1));
    if (foundValue == "null") foundValue.clear();
    if (foundAlgorithm.empty() || foundValue.empty()) return false;
    algorithm = std::move(foundAlgorithm);
    value = std::move(foundValue);
    return true;
}

bool DownloadFileInfo::UnpackFileSize(std::string_view text, std::string& sizeText,
                                      std::uint64_t& size) {
    size = 0;
    sizeText = TrimAsciiWhiteSpace(LowerCase(text));
    if (sizeText.empty()) return false;
    constexpr std::string_view prefix = "size:";
    if (sizeText.starts_with(prefix)) {
        sizeText =
            std::string(TrimAsciiWhiteSpace(std::string_view(sizeText).substr(prefix.size())));
        if (sizeText == "null") sizeText.clear();
    }
    // An empty size ("size:null") is no size at all: it never compares equal to a number.
    if (sizeText.empty()) return false;
    return TryReadAsciiDecimalNumeral(ConstData(std::string_view(sizeText)), size) ==
           ReadNumeralResult::Success;
}

bool DownloadFileInfo::GetNumericFileSize(std::uint64_t& size) const {
    if (sizeText.empty()) return false;
    std::string unpacked;
    return UnpackFileSize(sizeText, unpacked, size);
}

std::string DownloadFileInfo::GetName() const {
    if (!name.empty()) return name;
    const UStringRef<UTF8> text = url.UText();
    if (text.IsEmpty()) return {};
    return UTF8ToStd(FileLocation(text).Name().NameURef());
}

std::string DownloadFileInfo::GetDownloadWorkName() const {
    return DownloadWorkNameUtil(byOrdinal, ordinal, hashAlgorithm, hashValue);
}

std::string DownloadFileInfo::GetRedirectName() const {
    return GetRedirectNameUtil(byOrdinal, ordinal, hashAlgorithm, hashValue);
}

std::string DownloadFileInfo::GetWildCardName() const {
    if (byOrdinal) return hashAlgorithm + "_" + std::to_string(ordinal) + "_*";
    return hashAlgorithm + "_d_" + hashValue;
}

std::string DownloadWorkNameUtil(bool byOrdinal, std::uint32_t ordinal, std::string_view algorithm,
                                 std::string_view value) {
    if (byOrdinal) return std::to_string(ordinal);
    return "__d" + std::string(algorithm) + "_" + std::string(value);
}

std::string GetRedirectNameUtil(bool byOrdinal, std::uint32_t ordinal, std::string_view algorithm,
                                std::string_view value) {
    std::string name(algorithm);
    name += "_";
    if (byOrdinal) name += std::to_string(ordinal) + "_";
    return name + std::string(value);
}

std::string MakeDynamicDownloadWorkName(std::string_view hash) {
    return "__dsha1_" + std::string(hash);
}

DownloadList::DownloadList(const DownloadList& other)
    : complete(other.complete), lastOrdinal(other.lastOrdinal) {
    for (std::uint32_t i = 0; i < other.GetCount(); ++i)
        items.Emplace(other.items[i]);
}

DownloadList& DownloadList::operator=(const DownloadList& other) {
    if (&other == this) return *this;
    Reset();
    for (std::uint32_t i = 0; i < other.GetCount(); ++i)
        items.Emplace(other.items[i]);
    complete = other.complete;
    lastOrdinal = other.lastOrdinal;
    return *this;
}

void DownloadList::Reset() {
    complete = false;
    lastOrdinal = 0;
    items.ReleaseAll();
}

void DownloadList::AddOrdinal(std::string_view url, std::string_view size, std::string_view hash,
                              std::string_view name, bool required, bool alreadyPresent) {
    const std::uint32_t ordinal = static_cast<std::uint32_t>(lastOrdinal) + 1;
    items.Emplace(url, size, hash, name, required, true, ordinal, alreadyPresent);
    lastOrdinal = static_cast<std::int32_t>(ordinal);
}

void DownloadList::AddHashItem(std::string_view url, std::string_view size, std::string_view hash,
                               std::string_view name, bool required, bool alreadyPresent) {
    items.Emplace(url, size, hash, name, required, false, 0u, alreadyPresent);
}

void DownloadList::Add(std::string_view url, std::string_view size, std::string_view hash) {
    AddOrdinal(url, size, hash, {}, true, false);
}

void DownloadList::AddHashItem(std::string_view url, std::string_view size, std::string_view hash) {
    AddHashItem(url, size, hash, {}, true, false);
}

bool DownloadList::SingleDownloadLessThan(std::uint64_t limit) const {
    const DownloadFileInfo* single = nullptr;
    for (std::uint32_t i = 0; i < GetCount(); ++i) {
        if (!items[i].required) continue;
        if (single != nullptr) return false;
        single = &items[i];
    }
    std::uint64_t size = 0;
    return single != nullptr && single->GetNumericFileSize(size) && size < limit;
}

bool DownloadList::HasDynamicDownload() const {
    for (std::uint32_t i = 0; i < GetCount(); ++i)
        if (!items[i].byOrdinal) return true;
    return false;
}

bool DownloadList::WasOridinalInTrueBlock(std::uint32_t ordinal) const {
    for (std::uint32_t i = 0; i < GetCount(); ++i)
        if (items[i].byOrdinal && items[i].ordinal == ordinal) return items[i].required;
    return false;
}

bool DownloadList::AnyRequired(std::uint32_t start) const {
    for (std::uint32_t i = start; i < GetCount(); ++i)
        if (items[i].required) return true;
    return false;
}

void DownloadHashMismatchErrorInfo::AnotherBadHash(std::string_view hash, std::uint32_t position) {
    if (!badHashes.empty()) {
        badHashes += ", ";
        badIndices += ", ";
    }
    badHashes += hash;
    badIndices += std::to_string(position);
}
