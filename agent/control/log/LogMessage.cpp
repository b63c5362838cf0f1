// The fixed agent-log lines about sites, downloads and content messages.
#include "agent/control/log/LogMessage.h"

#include <strings.h>

namespace {

// Words the fixed lines and hands each one to the sink together with the site or message it
// concerns. No state is kept between calls. A download line is put together from a verb, the URL
// with its scheme matched to `ssl`, and the last component of the file's path. The message lines
// end in " - " because the sink appends the subject after them.
bool HasPrefix(std::string_view text, std::string_view prefix) {
    // The size is compared first because a string_view need not end in a NUL: strncasecmp could
    // read past a text shorter than the prefix.
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string LastComponent(const FileLocation& file) {
    if (file.IsEmpty()) return {};
    const std::string path = file.LibPath().begin();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    return path.substr(path.find_last_of('/') + 1);
}

std::string DownloadText(const char* verb, std::string_view url, bool ssl,
                         const FileLocation& file) {
    return std::string(verb) + " '" + LogMessage::SubstituteUrlPrefix(url, ssl) + "' as '" +
           LastComponent(file) + "'";
}

} // namespace

void LogMessage::SiteUnsubscribe(LogEntrySink& log, const LogSiteView& site) {
    log.MakeEntry(site, "Unsubscribed from Dravsite and delete dravins.");
}
void LogMessage::SiteSubscribe(LogEntrySink& log, const LogSiteView& site) {
    log.MakeEntry(site, "Successfully added Dravsite.");
}
void LogMessage::SiteEmpty(LogEntrySink& log, const LogSiteView& site) {
    log.MakeEntry(site, "Dravsite currently contains no dravin files.");
}
void LogMessage::SuccessfullDownload(LogEntrySink& log, const LogSiteView& site,
                                     std::string_view url, bool ssl, const FileLocation& file) {
    log.MakeEntry(site, DownloadText("Downloaded", url, ssl, file));
}
void LogMessage::UnsuccessfullDownload(LogEntrySink& log, const LogSiteView& site,
                                       std::string_view url, bool ssl, const FileLocation& file) {
    log.MakeEntry(site, DownloadText("Failed downloading", url, ssl, file));
}

void LogMessage::LocationRelevant(LogEntrySink& log, const LogMessageView& message, bool relevant,
                                  bool fixed, std::uint32_t reason) {
    const char* text = nullptr;
    // `fixed` matters only for an evaluation result that is not relevant; the other reasons ignore
    // it.
    switch (reason) {
    case EvaluationResult:
        text = relevant ? "Relevant - " : fixed ? "Fixed - " : "Not Relevant - ";
        break;
    case RemovedWithSite:
        text = relevant ? "Relevant - " : "Deleted - ";
        break;
    case RestrictedEvaluation:
        text = relevant ? "Relevant - " : "Restricted - ";
        break;
    case MonitoringAction:
        text = relevant ? "Start monitoring action - " : "End monitoring action - ";
        break;
    default:
        // An unknown reason writes no entry.
        return;
    }
    log.MakeEntry(message, text);
}

void LogMessage::LocationUserRead(LogEntrySink& log, const LogMessageView& message, bool read) {
    log.MakeEntry(message, read ? "Read - " : "UnRead - ");
}

void LogMessage::LocationDelete(LogEntrySink& log, const LogMessageView& message, bool deleted) {
    log.MakeEntry(message, deleted ? "Deleted - " : "Restored - ");
}

std::string LogMessage::SubstituteUrlPrefix(std::string_view url, bool ssl) {
    static const std::string_view cHttp = "http:";
    static const std::string_view cHttps = "https:";
    if (ssl && HasPrefix(url, cHttp))
        return std::string(cHttps) + std::string(url.substr(cHttp.size()));
    if (!ssl && HasPrefix(url, cHttps))
        return std::string(cHttp) + std::string(url.substr(cHttps.size()));
    return std::string(url);
}
