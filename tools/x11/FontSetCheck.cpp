// The font-set check: the resource's font set, the toolkit's default, then a search of the
// display's fonts for the best fit.
#include "tools/x11/FontSetCheck.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <set>

namespace {

const char cDefaultFontSet[] = "-*-*-*-R-*-*-*-120-*-*-*-*,*";
const char cSearchPattern[] = "-*-*-*-r-*-*-*-120-*-*-*-*";
constexpr int cMostSearchedFonts = 1000;
// An XLFD name cut after this many "-" keeps everything but its character set.
constexpr int cDashesBeforeCharSet = 13;

// The font report list and the smallest number of missing character sets seen so far: an
// attempt is kept only while no attempt has left fewer sets uncovered.
class FontReport {
public:
    explicit FontReport(std::vector<std::string>& entries) : entries_(entries) { entries_.clear(); }

    void Record(const FontSetServices::FontSet& attempt, const std::string& label) {
        const std::size_t missing = attempt.missing.size();
        if (missing == 0 || missing > smallest_) return;
        if (missing < smallest_) {
            smallest_ = missing;
            entries_.clear();
        }
        entries_.push_back(label);
        entries_.insert(entries_.end(), attempt.missing.begin(), attempt.missing.end());
    }

    void Clear() { entries_.clear(); }
    std::size_t Smallest() const { return smallest_; }

private:
    std::vector<std::string>& entries_;
    std::size_t smallest_ = INT_MAX;
};

// Tries one base font name list; true when it made a font set that covers everything.
bool CoversEverything(FontSetServices& services, FontReport& report, const std::string& names,
                      const std::string& label) {
    const FontSetServices::FontSet attempt = services.TryFontSet(names);
    report.Record(attempt, label + names);
    return attempt.made && attempt.missing.empty();
}

// `name` cut after its 13th "-" with "*,*" appended; none when it has fewer.
std::optional<std::string> SearchNameFor(const std::string& name) {
    std::size_t at = 0;
    for (int dashes = 0; dashes < cDashesBeforeCharSet; ++dashes) {
        at = name.find('-', at);
        if (at == std::string::npos) return std::nullopt;
        ++at;
    }
    return name.substr(0, at) + "*,*";
}

// The search's best fit: among the font sets that leave as few character sets uncovered as the
// best attempt, the one of the lowest height.
std::string SearchBestFit(FontSetServices& services, FontReport& report) {
    std::string best;
    int bestHeight = INT_MAX;
    std::set<std::string> tried;
    for (const std::string& font : services.ListFonts(cSearchPattern, cMostSearchedFonts)) {
        const std::optional<std::string> names = SearchNameFor(font);
        if (!names || !tried.insert(*names).second) continue;
        const FontSetServices::FontSet attempt = services.TryFontSet(*names);
        report.Record(attempt, "Search font type: " + *names);
        if (!attempt.made || attempt.missing.size() != report.Smallest()) continue;
        report.Clear();
        if (attempt.height < bestHeight) {
            best = *names;
            bestHeight = attempt.height;
        }
    }
    return best;
}

} // namespace

void ConfigValidDefaultFontSet(FontSetServices& services, std::vector<std::string>& missingCharSets,
                               const FontSetCheckOptions& options) {
    FontReport report(missingCharSets);

    const FontSetServices::Resource resource = services.DefaultFontSetResource();
    if (resource.type == FontSetServices::ResourceType::fontSet && options.fontSetResourceEndsCheck)
        return;
    if (resource.type == FontSetServices::ResourceType::string &&
        CoversEverything(services, report, resource.value, "Resource font type: ")) {
        report.Clear();
        return;
    }
    if (CoversEverything(services, report, cDefaultFontSet, "Default Xt font type: ")) {
        report.Clear();
        return;
    }

    const std::string best = SearchBestFit(services, report);
    if (!best.empty()) services.PutDefaultFontSet(best);
    if (!options.reportOnStandardError) return;
    if (!best.empty())
        std::fprintf(stderr, "Missing charsets detected. Using best fit font '%s'.\n",
                     best.c_str());
    if (missingCharSets.empty()) return;
    std::fputs("Missing charsets detected, no font found. Required charsets:\n", stderr);
    for (const std::string& entry : missingCharSets)
        std::fprintf(stderr, "'%s'\n", entry.c_str());
}
