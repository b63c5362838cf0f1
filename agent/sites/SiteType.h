// SiteType: the kind of a site (a publisher's remote site, the master action site, an operator's
// action site, a custom site or the computer's mailbox site) and its text form as the site
// database stores it:
//
//   ">Dravin Remote Site"                    the default
//   ">Master Action Site"
//   ">Operator Action Site:{num}:{name}"     num below 4294967195
//   ">Custom Site:{tag}"
//   ">Mailbox Site"
//
// Any other text reads as the remote site type.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class SiteType {
public:
    // The remote site type.
    SiteType() = default;
    // From parts: a custom tag with the action flag makes a custom site; else an operator name
    // with the action flag an operator site; the mailbox flag (not custom) a mailbox site.
    SiteType(bool actionSite, std::uint32_t number, const UStringRef<UTF8>& operatorName,
             const UStringRef<UTF8>& customTag, bool mailbox);
    // Parses a text form. The operator number lets NotANumeral and NumeralTooLarge through.
    explicit SiteType(const UStringRef<UTF8>& text);

    void SetMasterActionType();
    // The text form; valid while the value is unchanged.
    UStringRef<UTF8> AsString() const;

    bool IsActionSite() const { return actionSite; }
    bool IsOperatorSite() const { return operatorSite; }
    bool IsCustomSite() const { return customSite; }
    bool IsMailboxSite() const { return mailboxSite; }
    std::uint32_t GetSequenceNumber() const { return sequenceNumber; }
    UStringRef<UTF8> GetOperatorName() const { return operatorName.Ref(); }
    UStringRef<UTF8> GetCustomSiteTag() const { return customSiteTag.Ref(); }

    // The flags, number, operator name and tag; the cached text takes no part.
    bool operator==(const SiteType& other) const;

private:
    bool actionSite = false;
    bool operatorSite = false;
    bool customSite = false;
    bool mailboxSite = false;
    std::uint32_t sequenceNumber = 0;
    CopiedUString<UTF8> operatorName;
    mutable CopiedUString<UTF8> text;
    CopiedUString<UTF8> customSiteTag;
};
