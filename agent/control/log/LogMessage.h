// LogMessage: the fixed agent-log lines about sites, downloads and the relevance state of content
// messages, so that their wording is the same wherever they are written. The entries go to the
// agent log through LogEntrySink, which the agent log implements.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

// A site as a log entry names it.
class LogSiteView {
public:
    virtual ~LogSiteView() = default;
    virtual std::string Name() const = 0;
    // The site's decoded URL.
    virtual std::string URL() const = 0;
};

// A content message as a log entry names it.
class LogMessageView {
public:
    virtual ~LogMessageView() = default;
    // The site the message belongs to; null when it belongs to none.
    virtual const LogSiteView* Site() const = 0;
    virtual std::string Subject() const = 0;
    virtual std::uint32_t Id() const = 0;
};

class LogEntrySink {
public:
    virtual ~LogEntrySink() = default;
    virtual void MakeEntry(const LogSiteView& site, std::string_view text) = 0;
    // Appends the message's subject and "(dravin:{id})" to the text.
    virtual void MakeEntry(const LogMessageView& message, std::string_view text) = 0;
};

enum RelevanceLogReason : std::uint32_t {
    EvaluationResult = 0,
    RemovedWithSite = 1,
    RestrictedEvaluation = 2,
    MonitoringAction = 3,
};

class LogMessage {
public:
    static void SiteUnsubscribe(LogEntrySink& log, const LogSiteView& site);
    static void SiteSubscribe(LogEntrySink& log, const LogSiteView& site);
    static void SiteEmpty(LogEntrySink& log, const LogSiteView& site);
    static void SuccessfullDownload(LogEntrySink& log, const LogSiteView& site,
                                    std::string_view url, bool ssl, const FileLocation& file);
    static void UnsuccessfullDownload(LogEntrySink& log, const LogSiteView& site,
                                      std::string_view url, bool ssl, const FileLocation& file);
    static void LocationRelevant(LogEntrySink& log, const LogMessageView& message, bool relevant,
                                 bool fixed, std::uint32_t reason);
    static void LocationUserRead(LogEntrySink& log, const LogMessageView& message, bool read);
    static void LocationDelete(LogEntrySink& log, const LogMessageView& message, bool deleted);
    // The URL with its scheme made "https:" when `ssl`, else "http:"; other schemes unchanged.
    static std::string SubstituteUrlPrefix(std::string_view url, bool ssl);
};
