// MirrorDownloadActionParser: the walk over a script, the download commands and their pending
// download, the "continue if" search for hash and size, the items of prefetch blocks, and the
// checks of names, sizes, hashes and conflicts.
#include "agent/actions/prefetch/MirrorDownloadActionParser.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/DownloadText.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/textops/DelimitedStringLoop.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <exception>
#include <limits>

namespace {

using namespace DownloadText;

using namespace ActionCommandTypes;

constexpr unsigned long noBestHash = std::numeric_limits<unsigned long>::max();

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDecimal64(std::string_view text) {
    std::uint64_t value = 0;
    return TryReadAsciiDecimalNumeral(ConstData(text), value) == ReadNumeralResult::Success;
}

bool AllHex(std::string_view text) {
    for (const char c : text)
        if (!Ascii::HexDigits().Contains(static_cast<std::uint8_t>(c))) return false;
    return true;
}

// The name of a download as the files of the action know it: its own, else the URL's last
// path component (as the item would give it).
std::string EffectiveName(std::string_view name, std::string_view url) {
    if (!name.empty()) return std::string(name);
    return DownloadFileInfo(url, {}, {}, {}, false, true, 0, false).GetName();
}

// A URL as its download keeps it: without the white space around it, so that an argument of
// white space alone (the splitter leaves one behind a stray quote) counts as no URL.
std::string URLArgument(std::string_view argument) {
    return std::string(TrimAsciiWhiteSpace(argument));
}

bool SameFileName(std::string_view a, std::string_view b) {
    return FileName(StdToUTF8Ref(a)) == FileName(StdToUTF8Ref(b));
}

} // namespace

MirrorDownloadActionParser::MirrorDownloadActionParser()
    : algorithms(AllowableHashAlgorithms::The().GetDownloadAlgorithms()) {
    ResetParser();
}

bool MirrorDownloadActionParser::BuildMirrorDownloadList(
    std::string_view script, DownloadList& list, WinVersion& version, bool& downloadSeen,
    std::uint64_t actionId, bool syntaxOnly, const UnknownCommandBehavior& behaviour,
    std::int32_t needArgument, bool preferStronger, std::string_view siteUrl) {
    list.Reset();
    version = WinVersion();
    // A parser serves one script after another: nothing of the previous walk carries over.
    ResetParser();
    requiredVersion = WinVersion();
    PendingDownload pending;
    while (!script.empty()) {
        const std::string_view line = script;
        try {
            if (!GetCommand(script)) break;
        } catch (const UnknownCommand&) {
            if (!behaviour.CommandCanBeIgnored(line)) throw;
            continue;
        }
        std::uint16_t bodyLines = 0;
        bool downloadCommand = false, relevancePrefetchItem = false;
        const bool taken = ProcessBlockControl(script, bodyLines, downloadCommand,
                                               relevancePrefetchItem, syntaxOnly);
        if (downloadCommand) {
            downloadSeen = true;
            StartDownload(pending, list, syntaxOnly, preferStronger);
            continue;
        }
        const bool inTrueBlock = blocks.InTrueBlock();
        if (commandType == collectPrefetchItems && !syntaxOnly && inTrueBlock) {
            if (NeedToDownloadFiles(list, needArgument)) return true;
        } else if (commandType == executePrefetchPlugIn && !syntaxOnly && inTrueBlock) {
            ClientDownloadManager::The().AddListToVornhiveCache(siteUrl, actionId, list,
                                                                ClientDownloadManager::CopySource);
            ProcessExecutePrefetchPlugIn(actionId);
        } else if (commandType == endPrefetchBlock && !syntaxOnly) {
            break;
        } else if (relevancePrefetchItem) {
            downloadSeen = true;
            if (!syntaxOnly && inTrueBlock)
                ProcessRelevancePrefetchItem(list, syntaxOnly, preferStronger);
        } else if (commandType == continueIf) {
            SearchHashAndSize(pending);
        } else if (commandType == parameter && !syntaxOnly && inTrueBlock) {
            ProcessParameterCommand();
        } else if (commandType == createfileUntil && !taken) {
            SkipCreateFile(script, bodyLines);
        } else if (commandType == overrideCommand && !taken) {
            SkipOverride(script, bodyLines);
        }
    }
    version = requiredVersion;
    Commit(pending, list, syntaxOnly);
    list.complete = true;
    if (!syntaxOnly) return NeedToDownloadFiles(list, needArgument);
    return list.GetCount() != 0;
}

bool MirrorDownloadActionParser::BuildMirrorDownloadList(std::string_view script,
                                                         DownloadList& list, WinVersion& version,
                                                         const UnknownCommandBehavior& behaviour,
                                                         bool preferStronger,
                                                         std::string_view siteUrl) {
    bool downloadSeen = false;
    return BuildMirrorDownloadList(script, list, version, downloadSeen, 0, true, behaviour, 0,
                                   preferStronger, siteUrl);
}

void MirrorDownloadActionParser::StartDownload(PendingDownload& pending, DownloadList& list,
                                               bool syntaxOnly, bool preferStronger) {
    Commit(pending, list, syntaxOnly);
    pending = PendingDownload();
    pending.inTrueBlock = blocks.InTrueBlock();
    pending.bestHash = preferStronger ? noBestHash : 0;
    pending.sha1Wanted = true;
    pending.sizeWanted = true;
    ArgParser arguments;
    switch (commandType) {
    case downloadAs:
        pending.name = arguments.GetFirstArg(commandArgument);
        pending.url = URLArgument(arguments.GetNextArg());
        return;
    case download: {
        std::string_view url = arguments.GetFirstArg(commandArgument);
        while (url == "save" || url == "open")
            url = arguments.GetNextArg();
        pending.url = URLArgument(url);
        return;
    }
    case prefetch:
        ReadPrefetchCommand(pending, list, syntaxOnly, preferStronger);
        return;
    case addNohashPrefetchItem:
        ProcessNoHashPrefetch(commandArgument, list, pending.inTrueBlock, syntaxOnly);
        return;
    case addPrefetchItem:
        ProcessHashPrefetch(commandArgument, list, pending.inTrueBlock, true, syntaxOnly,
                            preferStronger);
        return;
    default:
        return;
    }
}

void MirrorDownloadActionParser::Commit(PendingDownload& pending, DownloadList& list,
                                        bool syntaxOnly) {
    if (pending.url.empty()) return;
    InsureGoodName(pending.name);
    InsureGoodSize(pending.size);
    if (!syntaxOnly)
        InsureNonConflicting(list, pending.name, pending.size, pending.hash, pending.url,
                             pending.inTrueBlock);
    InsureHashAlgorithms(pending.hash);
    list.AddOrdinal(pending.url, pending.size, pending.hash, pending.name, pending.inTrueBlock,
                    false);
    pending.url.clear();
}

void MirrorDownloadActionParser::OfferHash(PendingDownload& pending, std::string_view offer,
                                           bool preferStronger) {
    if (!AllowableHashAlgorithms::UseThisHash(algorithms, StdToUTF8Ref(offer), preferStronger,
                                              pending.bestHash))
        return;
    pending.hash = LowerCase(offer);
    VerifyHashFormIfKnownAlgorithm(pending.hash, lineNumber);
}

// prefetch <name> [<hash>] <size> <url> [<hash> ...]
void MirrorDownloadActionParser::ReadPrefetchCommand(PendingDownload& pending, DownloadList& list,
                                                     bool syntaxOnly, bool preferStronger) {
    ArgParser arguments;
    pending.name = arguments.GetFirstArg(commandArgument);
    const std::string_view second = arguments.GetNextArg();
    if (StartsWithIgnoringCase(second, "sha1")) {
        OfferHash(pending, second, preferStronger);
        pending.size = arguments.GetNextArg();
    } else {
        pending.size = second;
    }
    pending.url = URLArgument(arguments.GetNextArg());
    for (std::string_view offer = arguments.GetNextArg(); !offer.empty();
         offer = arguments.GetNextArg())
        OfferHash(pending, offer, preferStronger);
    if (pending.name.empty() || pending.hash.empty() || pending.size.empty() || pending.url.empty())
        throw PrefetchCommandSyntaxError(lineNumber);
    InsureGoodName(pending.name);
    InsureGoodSize(pending.size);
    if (!syntaxOnly)
        InsureNonConflicting(list, pending.name, pending.size, pending.hash, pending.url,
                             pending.inTrueBlock);
    list.AddOrdinal(pending.url, pending.size, pending.hash, pending.name, pending.inTrueBlock,
                    false);
    pending.url.clear();
}

void MirrorDownloadActionParser::SearchHashAndSize(PendingDownload& pending) {
    enum class Reading { nothing, sha1, size };
    bool expectingComparison = false;
    Reading reading = Reading::nothing;
    ArgParser arguments;
    for (std::string_view argument = arguments.GetFirstArg(commandArgument); !argument.empty();
         argument = arguments.GetNextArg()) {
        if (!pending.sha1Wanted && !pending.sizeWanted) return;
        while (!argument.empty() && (argument.front() == '{' || argument.front() == '('))
            argument.remove_prefix(1);
        if (pending.sha1Wanted && EqualIgnoringCase(argument, "sha1")) {
            expectingComparison = true;
            reading = Reading::sha1;
        } else if (pending.sizeWanted && EqualIgnoringCase(argument, "size")) {
            expectingComparison = true;
            reading = Reading::size;
        } else if (expectingComparison) {
            // Words between the property and its comparison ("of file "a"") are passed over.
            if (argument == "=" || EqualIgnoringCase(argument, "is") ||
                EqualIgnoringCase(argument, "equals"))
                expectingComparison = false;
        } else if (reading != Reading::nothing) {
            while (!argument.empty() && (argument.back() == ')' || argument.back() == '}'))
                argument.remove_suffix(1);
            if (reading == Reading::sha1) {
                pending.hash = "sha1:" + std::string(argument);
                if (!StartsWithIgnoringCase(argument, "parameter"))
                    VerifyHashFormIfKnownAlgorithm(pending.hash, lineNumber);
                pending.sha1Wanted = false;
            } else {
                // Checked when the download is committed.
                pending.size = "size:" + std::string(argument);
                pending.sizeWanted = false;
            }
            reading = Reading::nothing;
        }
    }
}

void MirrorDownloadActionParser::ProcessRelevancePrefetchItem(DownloadList& list, bool syntaxOnly,
                                                              bool preferStronger) {
    // The argument comes percent-encoded: decoded, and valid UTF-8, only its percent signs are
    // escaped again for the evaluation.
    const AutoUString<UTF8> decoded = PercentDecodeUTF8(StdToUTF8Ref(commandArgument));
    std::string text = commandArgument;
    if (ValidateEncoding(decoded.Ref()).IsSuccess()) {
        ByteSet kept = ByteSet::All();
        kept.Remove(static_cast<std::uint8_t>('%'));
        text = UTF8ToStd(PercentEncodeUTF8(decoded.Ref(), kept).Ref());
    }
    std::string result;
    EvaluateRelevanceAsString(text, result);
    ProcessHashPrefetch(result, list, blocks.InTrueBlock(), false, syntaxOnly, preferStronger);
}

void MirrorDownloadActionParser::ProcessNoHashPrefetch(std::string_view text, DownloadList& list,
                                                       bool inTrueBlock, bool syntaxOnly) {
    std::string name, size, url;
    std::string_view key, value;
    bool hasValue = false;
    while (GetKeywordValuePair(text, key, value, hasValue)) {
        if (!hasValue) throw ArgumentUnrecognized(lineNumber);
        if (EqualIgnoringCase(key, "name"))
            name = value;
        else if (IsValidHashAlgorithmName(StdToUTF8Ref(key)))
            throw HashArgumentNotAllowed(lineNumber);
        else if (EqualIgnoringCase(key, "size"))
            size = value;
        else if (EqualIgnoringCase(key, "url"))
            url = URLArgument(value);
        else
            throw ArgumentUnrecognized(lineNumber);
    }
    if (url.empty()) throw URLArgumentMissing(lineNumber);
    InsureGoodName(name);
    InsureGoodSize(size);
    if (!syntaxOnly) InsureNonConflicting(list, name, size, {}, url, inTrueBlock);
    list.AddOrdinal(url, size, {}, name, inTrueBlock, false);
}

void MirrorDownloadActionParser::ProcessHashPrefetch(std::string_view text, DownloadList& list,
                                                     bool inTrueBlock, bool ordinal,
                                                     bool syntaxOnly, bool preferStronger) {
    DelimitedStringLoop items;
    items.SetText(TrimAsciiWhiteSpace(text));
    items.StartCommon(';', "");
    for (; !items.IsExhausted(); items.Next()) {
        const std::string item = items.GetStringItem();
        std::string name, size, url, algorithm, hashValue;
        unsigned long best = preferStronger ? noBestHash : 0;
        std::string_view cursor = item, key, value;
        bool hasValue = false;
        while (GetKeywordValuePair(cursor, key, value, hasValue)) {
            if (!hasValue) throw ArgumentUnrecognized(lineNumber);
            if (EqualIgnoringCase(key, "name")) {
                try {
                    const auto* begin = reinterpret_cast<const Local8Bit::Unit*>(value.data());
                    name = UTF8ToStd(
                        UnixPlatform::ToUTF8(UStringRef<Local8Bit>(begin, begin + value.size()))
                            .Ref());
                } catch (const std::exception&) {
                    // Not text in the local character set, so not the ASCII a name must be.
                    throw DownloadNameError(lineNumber);
                }
            } else if (EqualIgnoringCase(key, "size")) {
                size = value;
            } else if (EqualIgnoringCase(key, "url")) {
                url = URLArgument(value);
            } else if (AllowableHashAlgorithms::UseThisHash(algorithms, StdToUTF8Ref(key),
                                                            preferStronger, best)) {
                algorithm = key;
                hashValue = value;
            }
        }
        if (url.empty()) throw URLArgumentMissing(lineNumber);
        if (size.empty()) throw SizeArgumentMissing(lineNumber);
        if (hashValue.empty()) throw HashArgumentMissing(lineNumber);
        InsureGoodName(name);
        if (!IsDecimal64(size)) throw PrefetchCommandSyntaxError(lineNumber);
        const std::string hash = LowerCase(algorithm) + ":" + hashValue;
        VerifyHashFormIfKnownAlgorithm(hash, lineNumber);
        if (!syntaxOnly) InsureNonConflicting(list, name, size, hash, url, inTrueBlock);
        if (ordinal)
            list.AddOrdinal(url, size, hash, name, inTrueBlock, false);
        else
            list.AddHashItem(url, size, hash, name, inTrueBlock, false);
    }
}

void MirrorDownloadActionParser::InsureGoodName(std::string_view name) const {
    if (name.empty()) return;
    if (name.front() == '.') throw DownloadNameError(lineNumber);
    for (const char c : name) {
        const bool allowed = Ascii::Alphanumeric().Contains(static_cast<std::uint8_t>(c)) ||
                             c == '_' || c == '-' || c == '.';
        if (!allowed) throw DownloadNameError(lineNumber);
    }
}

void MirrorDownloadActionParser::InsureGoodSize(std::string_view size) const {
    if (size.empty()) return;
    if (size.starts_with("size:")) size.remove_prefix(5);
    if (size == "null") return;
    if (!IsDecimal64(size)) throw PrefetchCommandSyntaxError(lineNumber);
}

void MirrorDownloadActionParser::InsureHashAlgorithms(std::string_view hash) const {
    unsigned long best = noBestHash;
    if (!AllowableHashAlgorithms::UseThisHash(algorithms, StdToUTF8Ref(hash), true, best) &&
        !EqualIgnoringCase(hash, "sha1:null"))
        throw PrefetchCommandSyntaxError(lineNumber);
}

void MirrorDownloadActionParser::InsureNonConflicting(const DownloadList& list,
                                                      std::string_view name, std::string_view size,
                                                      std::string_view hash, std::string_view url,
                                                      bool inTrueBlock) const {
    std::string sizeText, algorithm, value;
    std::uint64_t newSize = 0;
    const bool sizeKnown = DownloadFileInfo::UnpackFileSize(size, sizeText, newSize);
    const bool hashKnown = DownloadFileInfo::UnpackHashAlgorithmAndValue(hash, algorithm, value);
    const std::string effectiveName = EffectiveName(name, url);
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& entry = list.GetDownloadFileInfo(i);
        const bool entryHashKnown =
            !entry.hashAlgorithm.empty() && !entry.hashValue.empty() && entry.hashValue != "null";
        std::uint64_t entrySize = 0;
        const bool entrySizeKnown = entry.GetNumericFileSize(entrySize);
        const bool sameAlgorithm = hashKnown && entryHashKnown && algorithm == entry.hashAlgorithm;
        const bool sizesDiffer = sizeKnown && entrySizeKnown && newSize != entrySize;
        bool conflict = false;
        if (inTrueBlock && entry.required && SameFileName(effectiveName, entry.GetName()))
            conflict = (sameAlgorithm && value != entry.hashValue) || sizesDiffer;
        else
            conflict = sameAlgorithm && value == entry.hashValue && sizesDiffer;
        if (conflict) throw DownloadAttributesConflictError(lineNumber);
    }
}

bool GetKeywordValuePair(std::string_view& cursor, std::string_view& key, std::string_view& value,
                         bool& hasValue) {
    hasValue = false;
    const auto skipBlanks = [&cursor] {
        while (!cursor.empty() && IsBlank(cursor.front()))
            cursor.remove_prefix(1);
    };
    skipBlanks();
    if (cursor.empty()) return false;
    std::size_t end = 0;
    while (end < cursor.size() && !IsBlank(cursor[end]) && cursor[end] != '=')
        ++end;
    key = cursor.substr(0, end);
    cursor.remove_prefix(end);
    skipBlanks();
    value = {};
    if (cursor.empty() || cursor.front() != '=') return true;
    hasValue = true;
    cursor.remove_prefix(1);
    skipBlanks();
    end = 0;
    while (end < cursor.size() && !IsBlank(cursor[end]))
        ++end;
    value = cursor.substr(0, end);
    cursor.remove_prefix(end);
    return true;
}

void VerifyHashFormIfKnownAlgorithm(std::string_view hash, std::uint16_t line) {
    const auto check = [&](std::string_view prefix, std::size_t digits) {
        const std::string_view rest = hash.substr(prefix.size());
        if (rest.size() != digits || !AllHex(rest)) throw HashArgumentInvalid(line);
    };
    if (StartsWithIgnoringCase(hash, "sha1:"))
        check("sha1:", 40);
    else if (StartsWithIgnoringCase(hash, "sha256:"))
        check("sha256:", 64);
}
