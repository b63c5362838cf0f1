// DownloadList: the downloads of one action, in script order, as the prefetch parser finds them in
// the action's script. Each item (DownloadFileInfo) gives the file's URL, its expected size and
// hash, the name the script gives it and whether its command stands in a true block; the download
// manager, the job threads and the running action read copies of the list.
//
// An item is numbered by ordinal (1, 2, 3 ... in the order the parser added such items) or is a
// dynamic item known only by its hash (ordinal 0). From that come the names of its work file in
// the action's download folder, of its stored related-file list and of its wildcard pattern:
//
//     by ordinal (sha1, ab12, 3):  work "3"              redirect "sha1_3_ab12"  wildcard
//     "sha1_3_*" dynamic    (sha1, ab12):     work "__dsha1_ab12"   redirect "sha1_ab12" wildcard
//     "sha1_d_ab12"
//
// Malformed hash and size texts never throw: they leave empty fields.
// DownloadHashMismatchErrorInfo reports the files whose computed hash did not match.
#pragma once

#include "agent/actions/script/ActionSyntaxError.h"
#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>
#include <string>
#include <string_view>

class DownloadFileInfo {
public:
    // Trims the URL text of ASCII white space and unpacks the size and hash texts, keeping what
    // the unpackers leave whatever they answer.
    DownloadFileInfo(std::string_view urlText, std::string_view sizeText, std::string_view hashText,
                     std::string_view name, bool required, bool byOrdinal, std::uint32_t ordinal,
                     bool alreadyPresent);

    // "algorithm:value", both lower-cased, nothing trimmed; a value "null" counts as none. True
    // only when both parts are there; on failure both outputs are empty. The algorithm is not
    // compared with known digests here.
    static bool UnpackHashAlgorithmAndValue(std::string_view text, std::string& algorithm,
                                            std::string& value);
    // A decimal size with or without the prefix "size:" (any case), blanks around number and
    // prefix dropped. "size:null" and "size:" leave an empty text. True only when the text left
    // is an unsigned decimal numeral of 64 bits, whose value goes to `size`; another text ("null",
    // "-5", "1e3", one too large) is kept as it stands and answers false with `size` 0.
    static bool UnpackFileSize(std::string_view text, std::string& sizeText, std::uint64_t& size);

    // The size when the size text is a number.
    bool GetNumericFileSize(std::uint64_t& size) const;
    // The script's name, else the last path component of the URL.
    std::string GetName() const;
    std::string GetDownloadWorkName() const;
    std::string GetRedirectName() const;
    std::string GetWildCardName() const;

    std::string name;
    std::string sizeText;
    URL url;
    std::string hashValue;
    std::string hashAlgorithm;
    bool required;
    // The file is in place and verified already: the job does not fetch it.
    bool alreadyPresent;
    bool utility = false;
    bool byOrdinal;
    bool hashVerified = false;
    std::uint32_t ordinal;
};

// The ordinal in decimal for a by-ordinal item, else "__d", the algorithm, "_" and the value.
std::string DownloadWorkNameUtil(bool byOrdinal, std::uint32_t ordinal, std::string_view algorithm,
                                 std::string_view value);
// "{a}_{o}_{h}" for a by-ordinal item, else "{a}_{h}".
std::string GetRedirectNameUtil(bool byOrdinal, std::uint32_t ordinal, std::string_view algorithm,
                                std::string_view value);
// The work name of a dynamic SHA-1 item: "__dsha1_" and the hash text.
std::string MakeDynamicDownloadWorkName(std::string_view hash);

class DownloadList {
public:
    DownloadList() = default;
    // Copies the flags and every item; later changes of either list stay its own.
    DownloadList(const DownloadList& other);
    DownloadList& operator=(const DownloadList& other);

    // Not complete, no ordinal given, no items.
    void Reset();
    // Appends an item with the next ordinal.
    void AddOrdinal(std::string_view url, std::string_view size, std::string_view hash,
                    std::string_view name, bool required, bool alreadyPresent);
    // Appends a dynamic item; no ordinal is used up.
    void AddHashItem(std::string_view url, std::string_view size, std::string_view hash,
                     std::string_view name, bool required, bool alreadyPresent);
    // The same without a name, required and not present.
    void Add(std::string_view url, std::string_view size, std::string_view hash);
    void AddHashItem(std::string_view url, std::string_view size, std::string_view hash);

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(items.Count()); }
    // The item at an index below the count; the reference stays valid while items are added.
    const DownloadFileInfo& GetDownloadFileInfo(std::uint32_t index) const { return items[index]; }
    void SetHashVerified(std::uint32_t index) { items[index].hashVerified = true; }
    void SetUtility(std::uint32_t index) { items[index].utility = true; }

    // Exactly one item is required and its known size is below `limit`.
    bool SingleDownloadLessThan(std::uint64_t limit) const;
    bool HasDynamicDownload() const;
    // Whether the first by-ordinal item of that ordinal is required; false when there is none.
    bool WasOridinalInTrueBlock(std::uint32_t ordinal) const;
    // Some item at `start` or later is required.
    bool AnyRequired(std::uint32_t start) const;

    // Every download command of the script is in the list (the parser reached its end).
    bool complete = false;
    std::int32_t lastOrdinal = 0;

private:
    ExtensibleArray<DownloadFileInfo, 1> items;
};

// The files whose hash did not match: their computed hashes and their 1-based positions in the
// list, each joined by ", ".
class DownloadHashMismatchErrorInfo : public ActionSyntaxError {
public:
    static constexpr std::string_view fixedMessage = "Download Hash Mismatch was encountered.";

    DownloadHashMismatchErrorInfo() : ActionSyntaxError(0, fixedMessage) {}

    void AnotherBadHash(std::string_view hash, std::uint32_t position);

    std::string badHashes;
    std::string badIndices;
};
