// Subscribing sites from mastheads: ParseMasthead loads and checks a masthead file, and AddSite
// makes the site it describes (the masthead's own site, the computer's mailbox site, a custom site
// or an operator site): it works out the gather URL, the site type and the name, creates the site
// with its folder unless it exists, and saves it.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class Masthead;
class Site;

// Loads the masthead at `location` into `out`, evaluating its relevance with the agent's guard
// when `evaluate` is set (else every masthead is relevant). False, after the debug log's
// masthead-incompatible message, for a masthead of no accepted kind, without an authorised
// signature or without a gather URL; false, after the invalid-signature message, for one whose
// signature does not verify.
bool ParseMasthead(const FileLocation& location, Masthead& out, bool evaluate);

class AddSite {
public:
    // The masthead's own site.
    explicit AddSite(const Masthead& masthead);
    // The mailbox site of `computerId`.
    AddSite(const Masthead& masthead, std::uint64_t computerId);
    // The custom site `customName`.
    AddSite(const Masthead& masthead, const UStringRef<UTF8>& customName);
    // The site of operator `operatorNumber`.
    AddSite(const Masthead& masthead, const UStringRef<UTF8>& operatorName,
            std::uint32_t operatorNumber);
    AddSite(const AddSite&) = delete;
    AddSite& operator=(const AddSite&) = delete;

    // The subscribed site, made and saved on the first call that makes it; null when a site with
    // its gather URL or its name already exists. With `reportNew`, a newly created site folder
    // asks for a full report. BadActionsiteURL and BadSiteTag pass to the caller.
    Site* GetSite(bool reportNew);
    // The steps of GetSite: the site that was made, or null.
    Site* AddTypeOfSite(bool reportNew);
    void AddingSite(const URL& url, bool reportNew);

private:
    CopiedUString<UTF8> SiteName(const URL& url) const;

    const Masthead& masthead_;
    Site* site_ = nullptr;
    CopiedUString<UTF8> operatorName_;
    std::uint32_t operatorNumber_ = 0;
    CopiedUString<UTF8> customName_;
    bool mailbox_ = false;
    std::uint64_t computerId_ = 0;
};
