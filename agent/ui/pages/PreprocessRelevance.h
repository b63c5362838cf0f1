// The pages the user interfaces show (dashboards, offer descriptions, pages asked for by a
// link) with the relevance embedded in them worked out: every "<?relevance expression?>" is
// replaced by the values of the expression, back to back; a relevance error shows as
// "&lt;" message "&gt;". Main thread only.
#pragma once

#include "agent/ui/pages/PageRelevanceServices.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <optional>
#include <string>
#include <string_view>

// The preprocessed text of the page file. No time limit is set here.
std::string PreprocessRelevance(const FileLocation& file);
// Writes the preprocessed page at `source` to `target` (nothing when there is no source); any
// failure is logged as "Relevance Preprocessing failed for the following Client Dashboard: "
// and the source's path, and leaves no `target`.
void PreprocessRelevance(const FileLocation& source, const FileLocation& target);
// The page text (UTF-8) preprocessed under the dashboard evaluation time limit. Failures pass on.
std::string PreprocessHTMLEscapedRelevance(std::string_view html);

// Whether `name` is safe as a page name: not empty, not beginning with ".", only ASCII letters,
// digits, space, "-", "." and "_".
bool SafePathElement(std::string_view name);
// The page name of a "cid:load?page=name" link (percent-decoded, the prefix in any case) when
// the name is safe; otherwise `href` unchanged.
std::string ParseHref(std::string_view href);
// The preprocessed text of the page a user interface asked for by `href` on the tab `tabID`, read
// from `cacheFolder` (the pages of an `extended` tab from its folder there), under the dashboard
// time limit; none when the link names no page or a name is not one element of a path (no file
// is read then). Failures pass on.
std::optional<std::string> PageForRequest(std::string_view href, const std::string& tabID,
                                          bool extended, const FileLocation& cacheFolder);

// The page evaluation time limit: the setting "_ZELClient_Resource_DashboardEvalSeconds".
TimeInterval DashboardEvaluationLimit();

// Sets the dashboard evaluation time limit for its scope; its end clears any limit.
// Timers do not nest.
class PageEvaluationTimer {
public:
    explicit PageEvaluationTimer(TimeInterval timeout);
    ~PageEvaluationTimer();
    PageEvaluationTimer(const PageEvaluationTimer&) = delete;
    PageEvaluationTimer& operator=(const PageEvaluationTimer&) = delete;
};
