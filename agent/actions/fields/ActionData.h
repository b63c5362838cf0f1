// ActionData: the record of one action that the action manager and the self-service offers fill
// from the header fields of its action part (ActionFieldReceiver) and from its group headers:
// where the script lies in the part, its type, how the action is shown and scheduled, its
// activation and its parameters.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "foundation/formats/mime/MIMEType.h"

#include <cstdint>
#include <string>

class Site;

struct ActionData {
    // The offset of the script from the start of the action part.
    std::uint64_t bodyBegin = 0;
    // The offset at which the part's content ends.
    std::uint64_t bodyEnd = 0;
    // The script's content type.
    MIMEType contentType{MIMEType::unrecognisedMajor};
    // The evaluation's verdict: up to 200 an action constraint, above 200 a system constraint;
    // and whether the action may not run now.
    std::uint8_t constraintCode = 0;
    bool constrained = false;
    // How many "activate-when" fields were evaluated (at most 200), and whether one held.
    std::uint8_t activateWhenCount = 0;
    bool activated = false;
    // "site-context" and "dravin-context" (the decimal id of the content the action came from).
    std::string siteContext;
    std::string contentContext;
    // The folder name of the action's site (from "site-context"), where its downloads are kept.
    std::string siteName;
    // "trivial-action" is 1.
    bool trivial = false;
    // What the evaluation of the action adds: the title and description of the message, the
    // relevance text of the "activate-when" that did not hold, the distribution period, the user
    // requirement, whether the user must be asked first, and the texts of an offer and of its
    // prompt.
    std::string title;
    std::string description;
    std::string failedActivateWhen;
    std::uint32_t distributionPeriod = 0;
    bool noUserRequired = false;
    bool userRequired = false;
    bool needsPrompt = false;
    std::string actionUIMessageTitle;
    std::string actionUIMessageText;
    std::string offerUICategory;
    std::string offerUIHTML;
    // "action-parameter" fields, in the order given.
    ActionParameterTable parameters;

    // Raw values keep at most the bytes their header allows (40, 32, 256, 40).
    std::string actionDistributionPeriod;
    std::string actionUI1;
    std::string actionUIDeadlineToRun;
    // "post-action-shutdown" as stored.
    std::string postActionShutdown;
    // UTF-8 texts.
    std::string actionDistributor;
    std::string actionIssuerName;
    std::string actionUIConfirmationMessage;
    std::string actionUIName;
    std::string actionUIProgressText;
    std::string actionUIProgressTitle;
    std::string actionUIShortDescription;
    std::string lockingExempt;
    std::string postActionUIMessageText;
    std::string postActionUIMessageTitle;
    // "action-ui-end-user-group", percent-decoded.
    std::string endUserGroup;
    std::uint32_t actionUIAllowPostponeSeconds = 0;
    std::uint32_t actionUIAutorunSeconds = 0;
    std::uint32_t actionUIRemoteConsoles = 0;
    std::uint32_t actionUIRequestSave = 0;
    std::uint32_t postActionUIShutdownAllowCancel = 0;
    std::uint32_t postActionUIShutdownPostponeSeconds = 0;
    // "offer-announce" is 1 (from the group headers).
    bool offerAnnounce = false;
    // The three user-interface flags of the action, and whether its text gave them.
    bool uiFlagsGiven = false;
    bool uiFlag1 = false;
    bool uiFlag2 = false;
    bool uiFlag3 = false;

    // What the download checks fill in: the origin text as a number, the site found from the
    // site text (not owned; null when none), the script as UTF-8, its downloads with the settings
    // they are fetched with, and the bytes still to download as last computed.
    std::uint64_t originId = 0;
    Site* site = nullptr;
    std::string script;
    DownloadList downloadList;
    DownloadConfiguration downloadConfiguration;
    std::uint64_t actualDownloadSize = 0;

    // The action group filter the user must satisfy before the action runs (empty: none). No
    // header fills it: it is not the end-user group of prompts and offers, and no answer of a
    // user interface satisfies a filter, so an action given one would wait on it for good.
    std::string groupFilter;
};
