// Action files: the signature check of a content file that carries actions, the locating of an
// action's script and description in its message, and the user-interface flags of an action.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>
#include <string>
#include <string_view>

struct ActionData;
class Instant;
class MIMEType;
class OptionsManager;
class MessageLocation;
struct RelevantActionItem;
class Site;
class SiteType;

// Checks the signature of the content file `actionFile` of `site` against the keys of the action
// masthead: its signer must chain to one of the masthead's owners under the policy that the
// site's own file lists meet (certificate time errors ignored: signed content stays in a site for
// years) and must not be revoked. The site folder's "*_crt.dat" certificates, or else its
// "CertStore.dat" stack, complete the signer's chain. The masthead's keys come from
// ActionMastheadKeys, which verifies the masthead again whenever what its verification reads has
// changed. False for a null site; a failed check throws the crypto layer's error. On success
// `signerName` is the signer's "DBName:" name entry, else its commonName.
bool VerifyActionFileSignature(const FileLocation& actionFile, const Site* site,
                               std::string& signerName);
// The same with the masthead, the site's type, tag and storage folder given.
bool VerifyActionFileSignature(const FileLocation& masthead, const FileLocation& actionFile,
                               const SiteType& type, std::string_view siteTag,
                               const FileLocation& siteFolder, std::string& signerName);

// Locates the action script of the message at `location`: an action is a multipart/related
// message of exactly one application/x-tarnel-ridezevi-action part. The ranges are file offsets
// ([0, 0) when absent); false for anything else. A file that cannot be read raises
// MessageFileError.
bool ParseAction(const MessageLocation& location, Range<std::uint64_t>& scriptRange,
                 Range<std::uint64_t>& descriptionRange, std::string& title);
// ParseAction for the action manager: a message that is not an action leaves the download-pending
// list and throws ActionSyntaxError "Non-specific syntax error."; otherwise `item`'s script is
// marked for a fresh download check.
void CallParseAction(const MessageLocation& location, Range<std::uint64_t>& scriptRange,
                     Range<std::uint64_t>& descriptionRange, std::uint64_t actionId,
                     RelevantActionItem* item, std::string& title);

// The syntax check of an action script for downloads: `hasDownloads` is set when it has download
// or prefetch commands, `blockMark` when it has a prefetch block. The parser's errors
// (ActionSyntaxError and others) pass to the caller.
void SyntaxCheckAction(std::string_view script, std::string_view siteText, bool& hasDownloads,
                       bool& blockMark);

// The action lock: an action site is never locked, nor a site on the masthead's omit list;
// otherwise the agent's lock holds while it is recorded and has not expired at the apparent
// server date (no end: locked until it is lifted).
bool IsActionLockActive(const Site* site);
bool IsActionLockActive();
// The same over the given settings and server date.
bool IsActionLockActive(bool actionSite, std::string_view siteUrl, OptionsManager& options,
                        Instant serverDate);
bool IsActionLockActive(OptionsManager& options, Instant serverDate);
// Whether a script of type `scriptType` may run while its site is locked: an action-script
// message when its commands are all allowed in that mode, nothing else.
bool LockedSiteAction(MIMEType scriptType, std::string_view script);

// Reads "d1,d2,d3" (each d the digit 0 or 1, ASCII white space allowed before each digit and
// each comma) into the action's user-interface flags. False when the first digit is missing
// (nothing set) or a later comma or digit is (the flags read before stay set). What follows the
// third digit is ignored.
bool ParseActionUI(std::string_view text, ActionData& data);
