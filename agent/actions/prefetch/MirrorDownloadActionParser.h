// MirrorDownloadActionParser: reads an action script for the files it downloads, so that they can
// be fetched (from the relay or directly) before the action runs and checked when they arrive.
// It walks the script with the shared action-script parser, picks out every command that names
// a file to download ("download", "download as", "prefetch", "add nohash prefetch item", "add
// prefetch item"), takes each file's name, hash, size and URL from the command and from the
// "continue if" lines after it, checks them and fills a DownloadList in script order.
//
//     download as setup.bin http://relay/files/setup.bin
//     continue if {(sha1 of file "setup.bin" = 0123...cdef) and (size of file "setup.bin" = 1234)}
//
// The same walk is the syntax check of an action: in syntax-only mode it checks every download
// command and builds the list, but evaluates nothing, starts nothing and skips the conflict check
// between files. The agent's own parser derives from this one to evaluate relevance, decide which
// files still need downloading and run prefetch plug-ins.
//
// Every check failure is an ActionSyntaxError class of its own with the line number of the
// offending command; the list then holds what was added before it. One walk at a time.
#pragma once

#include "agent/actions/context/UnknownCommandBehavior.h"
#include "agent/actions/script/ActionShellParser.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "foundation/text/versions/WinVersion.h"

#include <cstdint>
#include <string>
#include <string_view>

class DownloadList;

#define ZEL_PREFETCH_ERROR(Name, text)                                                             \
    class Name : public ActionSyntaxError {                                                        \
    public:                                                                                        \
        static constexpr std::string_view fixedMessage = text;                                     \
        explicit Name(std::int32_t lineNumber) : ActionSyntaxError(lineNumber, fixedMessage) {}    \
    }

ZEL_PREFETCH_ERROR(DownloadNameError,
                   "Download name is invalid.  Name must only be composed of ASCII characters "
                   "a-z, A-Z, 0-9, -, _, and non-leading periods.");
ZEL_PREFETCH_ERROR(PrefetchCommandSyntaxError, "Prefetch command syntax error.");
ZEL_PREFETCH_ERROR(DownloadAttributesConflictError,
                   "Download attributes of same-named files conflict.");
ZEL_PREFETCH_ERROR(HashArgumentInvalid, "Hash argument is invalid.");
ZEL_PREFETCH_ERROR(HashArgumentMissing, "Missing required argument <hashalgorithm>=.");
ZEL_PREFETCH_ERROR(SizeArgumentMissing, "Missing required argument size=.");
ZEL_PREFETCH_ERROR(URLArgumentMissing, "Missing required argument url=.");
ZEL_PREFETCH_ERROR(HashArgumentNotAllowed, "Argument not allowed <hashalgorithm>=.");
ZEL_PREFETCH_ERROR(ArgumentUnrecognized, "Argument is not recognized.");

#undef ZEL_PREFETCH_ERROR

class MirrorDownloadActionParser : public ActionShellParser {
public:
    // Takes a copy of the deployment's download hash algorithms, strongest first: a later change
    // of them does not reach a parser already made.
    MirrorDownloadActionParser();

    // Walks `script` into `list` (emptied first). `version` receives the agent version the script
    // needs; `downloadSeen` is set when the script downloads anything (never cleared here).
    // Unknown commands that `behaviour` lets pass are skipped. `needArgument` goes to
    // NeedToDownloadFiles, `siteUrl` to the peer cache. With `preferStronger` the strongest of
    // several offered hashes is kept, else the weakest. The answer: in syntax-only mode whether
    // the list has entries, otherwise NeedToDownloadFiles (also at a "collect prefetch items"
    // that answers true, which ends the walk there).
    bool BuildMirrorDownloadList(std::string_view script, DownloadList& list, WinVersion& version,
                                 bool& downloadSeen, std::uint64_t actionId, bool syntaxOnly,
                                 const UnknownCommandBehavior& behaviour, std::int32_t needArgument,
                                 bool preferStronger, std::string_view siteUrl);
    // The walk in syntax-only mode.
    bool BuildMirrorDownloadList(std::string_view script, DownloadList& list, WinVersion& version,
                                 const UnknownCommandBehavior& behaviour, bool preferStronger,
                                 std::string_view siteUrl);

    // A "parameter" command in a true block of a full walk.
    // optional: only a full walk reaches it, and only the agent's parser makes full walks (it
    // adds the parameter); the syntax check walks past it.
    virtual void ProcessParameterCommand() {}
    // An "execute prefetch plug-in" in a true block of a full walk.
    // optional: as for parameters, the agent's parser runs the plug-in; the syntax check has
    // none to run.
    virtual void ProcessExecutePrefetchPlugIn(std::uint64_t /*actionId*/) {}

    // The checks of the walk; each throws its error with the current line number.
    // Empty, or ASCII letters, digits, '_', '-' and '.' not at the start.
    void InsureGoodName(std::string_view name) const;
    // Empty, "null", or a decimal number of 64 bits, with or without "size:".
    void InsureGoodSize(std::string_view size) const;
    // The hash names an allowed algorithm, or is "sha1:null" (no hash given).
    void InsureHashAlgorithms(std::string_view hash) const;
    // No entry of the list has the same name in a true block with another hash of the same
    // algorithm or another size, and none has the same hash with another size.
    void InsureNonConflicting(const DownloadList& list, std::string_view name,
                              std::string_view size, std::string_view hash, std::string_view url,
                              bool inTrueBlock) const;

    // The item parsers of the prefetch block: key=value pairs; several items of "add prefetch
    // item" separated by ";".
    void ProcessNoHashPrefetch(std::string_view text, DownloadList& list, bool inTrueBlock,
                               bool syntaxOnly);
    void ProcessHashPrefetch(std::string_view text, DownloadList& list, bool inTrueBlock,
                             bool ordinal, bool syntaxOnly, bool preferStronger);

    const HashAlgorithms& Algorithms() const { return algorithms; }

private:
    // The download under construction: its command's data and the "continue if" lines after it.
    struct PendingDownload {
        std::string name;
        std::string hash = "sha1:null";
        std::string size = "size:null";
        std::string url;
        bool inTrueBlock = true;
        unsigned long bestHash = 0;
        bool sha1Wanted = false;
        bool sizeWanted = false;
    };

    void StartDownload(PendingDownload& pending, DownloadList& list, bool syntaxOnly,
                       bool preferStronger);
    void Commit(PendingDownload& pending, DownloadList& list, bool syntaxOnly);
    void ReadPrefetchCommand(PendingDownload& pending, DownloadList& list, bool syntaxOnly,
                             bool preferStronger);
    void OfferHash(PendingDownload& pending, std::string_view offer, bool preferStronger);
    void SearchHashAndSize(PendingDownload& pending);
    void ProcessRelevancePrefetchItem(DownloadList& list, bool syntaxOnly, bool preferStronger);

    HashAlgorithms algorithms;
};

// The next key=value pair of `cursor`, which advances behind it: blanks (space, tab) skipped, the
// key up to a blank or '=', the value after '=' (and blanks) up to a blank. `hasValue` tells
// whether an '=' followed the key. False at the end of the text.
bool GetKeywordValuePair(std::string_view& cursor, std::string_view& key, std::string_view& value,
                         bool& hasValue);
// A "sha1:" hash must have 40 hexadecimal digits, a "sha256:" one 64 (prefixes in any case);
// other algorithms pass. HashArgumentInvalid with `line` otherwise.
void VerifyHashFormIfKnownAlgorithm(std::string_view hash, std::uint16_t line);
