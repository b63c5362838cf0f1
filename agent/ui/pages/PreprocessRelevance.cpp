// The page preprocessor: the instruction evaluator over the installed page services, the three
// entry points, page links and tabs.
#include "agent/ui/pages/PreprocessRelevance.h"

#include "agent/ui/pages/ProcessingInstructionReceiver.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include <cerrno>
#include <sstream>
#include <unistd.h>

namespace {

// Sends page text through a filter that copies plain text into a collector and hands each
// "relevance" instruction to an evaluator, which writes its result into the same collector, so the
// output keeps the page's order. The agent is reached through one pointer in a function static,
// looked up anew at each use; it must be installed before an instruction is evaluated or a time
// limit set. PageForRequest and PreprocessHTMLEscapedRelevance set the limit themselves, while
// callers of the two file overloads hold a PageEvaluationTimer if they want one.
PageRelevanceServices*& InstalledServices() {
    static PageRelevanceServices* services = nullptr;
    return services;
}

// For places where missing services are an error. The timer's destructor and the failure log read
// InstalledServices() directly, because they must not throw.
PageRelevanceServices& Services() {
    PageRelevanceServices* services = InstalledServices();
    if (services == nullptr) throw MissingPageRelevanceServices();
    return *services;
}

// Collects a stream's bytes.
class TextCollector : public DataReceiver {
public:
    void Start() override { text.clear(); }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;
    std::string text;
};

// Evaluates the text of one instruction and writes its values to the page.
class PageAvailableProcessingInstructionEvaluator : public DataReceiver {
public:
    explicit PageAvailableProcessingInstructionEvaluator(DataReceiver& page) : page_(page) {}
    void Start() override { text_.clear(); }
    // An instruction arrives in many small pieces, often single bytes, so its text is gathered
    // here and evaluated only at ReceiveEnd.
    void Receive(ConstData bytes) override {
        text_.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveEnd() override {
        // Looked up only when an instruction ends, so a page without one passes through with no
        // services installed.
        PageRelevanceServices& services = Services();
        // Not a RelevanceStringEvaluationError, so the handler below lets it through and it ends
        // the whole page.
        if (services.StopRequested()) throw StopRequestReceived();
        EvaluateString_Result result;
        try {
            result = services.EvaluateString(text_, "html");
        } catch (const RelevanceStringEvaluationError& error) {
            // Values are written only after the evaluation has returned, so the error text stands
            // alone and never follows some of the values.
            page_.Receive(ConstData("&lt;"));
            page_.Receive(ConstData(std::string_view(error.Message())));
            page_.Receive(ConstData("&gt;"));
            return;
        }
        for (const std::string& value : result.values) {
            // Asked again before each value, so a long result doesn't hold up a stop.
            if (services.StopRequested()) throw StopRequestReceived();
            page_.Receive(ConstData(std::string_view(value)));
        }
    }
    using DataReceiver::Receive;

private:
    DataReceiver& page_;
    std::string text_;
};

// The filter needs its downstream before Start, which it passes on to the collector. ReceiveEnd
// throws when an instruction is still open, and then no partial text is returned.
std::string Preprocess(std::string_view page) {
    TextCollector output;
    PageAvailableProcessingInstructionEvaluator evaluator(output);
    ProcessingInstructionReceiver filter;
    filter.RegisterEvaluator("relevance", evaluator);
    DataReceiver& stream = filter(output);
    stream.Start();
    // In pieces, as a file is read.
    constexpr std::size_t piece = 4096;
    // A piece may end inside an instruction, since the filter keeps its state between calls. A
    // page of 10000 bytes goes in as 4096, 4096 and 1808; an empty page makes no Receive call and
    // gives an empty text.
    for (std::size_t at = 0; at < page.size(); at += piece)
        stream.Receive(ConstData(page.substr(at, piece)));
    stream.ReceiveEnd();
    // A member of a local is not moved implicitly on return; without std::move the text would be
    // copied.
    return std::move(output.text);
}

std::string LocalPath(const FileLocation& location) {
    return std::string(location.LibPath().begin());
}

class PageFileUnreadable : public DebuggableException {};

std::string ReadPage(const FileLocation& file) {
    CloseOnExecInputFile in(LocalPath(file));
    if (!in) throw PageFileUnreadable();
    std::ostringstream text;
    // For an empty file this sets the fail bit of `text`, not of `in`, so an empty page gives an
    // empty string and no exception.
    text << in.rdbuf();
    if (in.bad()) throw PageFileUnreadable();
    return text.str();
}

// One element of a path: not empty, not "." or "..", no "/".
bool SinglePathElement(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Only `text` is folded, and only its ASCII letters, so `prefix` must already be in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

TimeInterval DashboardEvaluationLimit() {
    return TimeInterval::Second() * static_cast<std::int64_t>(Services().DashboardEvalSeconds());
}

void InstallPageRelevanceServices(PageRelevanceServices* services) {
    InstalledServices() = services;
}

bool PageRelevanceServicesInstalled() {
    return InstalledServices() != nullptr;
}

PageEvaluationTimer::PageEvaluationTimer(TimeInterval timeout) {
    Services().SetEvaluationTimeLimit(timeout);
}

// Doesn't restore an earlier limit, so an inner timer would also end the outer one's. The services
// may have been removed meanwhile, which is no error here.
PageEvaluationTimer::~PageEvaluationTimer() {
    if (PageRelevanceServices* services = InstalledServices())
        services->SetEvaluationTimeLimit(TimeInterval());
}

std::string PreprocessRelevance(const FileLocation& file) {
    return Preprocess(ReadPage(file));
}

// The target is removed before the source is read, so the two must be different files. That way no
// old copy stays behind when the source is missing, which returns without a log line.
void PreprocessRelevance(const FileLocation& source, const FileLocation& target) {
    const std::string targetPath = LocalPath(target);
    ::unlink(targetPath.c_str());
    if (::access(LocalPath(source).c_str(), F_OK) != 0) return;
    try {
        const std::string page = PreprocessRelevance(source);
        CloseOnExecOutputFile out(targetPath);
        out << page;
        out.close();
        // Checked after close(), because buffered bytes may be written only then and a full disk
        // would otherwise go unnoticed.
        if (!out) throw PageFileUnreadable();
    } catch (...) {
        // Everything ends here, a stop request and missing services included, and nothing reaches
        // the caller. The second unlink removes a half-written target.
        if (PageRelevanceServices* services = InstalledServices())
            services->Log("Relevance Preprocessing failed for the following Client Dashboard: " +
                          UTF8ToStd(source.PathRef()));
        ::unlink(targetPath.c_str());
    }
}

std::string PreprocessHTMLEscapedRelevance(std::string_view html) {
    // A page without an instruction needs no evaluation, and no services.
    if (html.find("<?") == std::string_view::npos) return std::string(html);
    // Needs a name, since an unnamed temporary would clear the limit at once. A page with only
    // "<?xml" gets this far too, so it needs services though nothing is evaluated.
    const PageEvaluationTimer timer(DashboardEvaluationLimit());
    return Preprocess(html);
}

bool SafePathElement(std::string_view name) {
    // The leading dot rule also covers "." and ".."; later dots are fine, as in "a..b.html".
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

// Decoding comes before the prefix test and the name check: "CID:load?page=My%20page.html" gives
// "My page.html". For "cid:load?page=a%2Fb" the decoded name has a "/", so the link comes back
// still encoded.
std::string ParseHref(std::string_view href) {
    constexpr std::string_view prefix = "cid:load?page=";
    const std::string decoded = UTF8ToStd(PercentDecodeUTF8(StdToUTF8Ref(href)).Ref());
    if (StartsWithIgnoringCase(decoded, prefix)) {
        const std::string page = decoded.substr(prefix.size());
        if (SafePathElement(page)) return page;
    }
    return std::string(href);
}

std::optional<std::string> PageForRequest(std::string_view href, const std::string& tabID,
                                          bool extended, const FileLocation& cacheFolder) {
    const std::string page = ParseHref(href);
    if (page.empty()) return std::nullopt;
    // Checked before the timer, so a refused request needs no services. `tabID` counts only for an
    // extended tab. A well-formed name without a file is not refused here; reading it throws.
    if (!SinglePathElement(page) || (extended && !SinglePathElement(tabID))) return std::nullopt;
    const PageEvaluationTimer timer(DashboardEvaluationLimit());
    FileLocation folder = cacheFolder;
    if (extended) folder = folder.Child(StdToUTF8Ref(tabID));
    return PreprocessRelevance(folder.Child(StdToUTF8Ref(page)));
}
