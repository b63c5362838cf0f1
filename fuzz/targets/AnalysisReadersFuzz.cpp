// Fuzz target: arbitrary bytes as one analysis content message, read by the property-reference
// reader into a global table and by the template reader into a per-analysis table. Reading either
// gives properties or fails with InvalidMIMEData (nesting past the limit) or URLNonAscii (a site
// context that is no URL); every property recorded lies inside the input, and a reader left
// mid-way by a failure is simply dropped.
#include "agent/eval/analysis/AnalysisReceiver.h"
#include "agent/eval/analysis/AnalysisTemplateReceiver.h"
#include "agent/eval/properties/AnalysisPropertyList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void RequireAnalysis(bool condition) {
    if (!condition) std::abort();
}

struct FuzzSite : QuietMessageFileOwner {
    UStringRef<UTF8> SiteLocatorText() const override { return StdToUTF8Ref("http://fuzz/"); }
};

void Feed(ConstData input, MessageReceiver& receiver) {
    MessageMaker message(receiver);
    LineMaker lines(message);
    lines.Start(0);
    lines.Receive(input);
    lines.ReceiveEnd();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);

    AnalysisPropertyList global;
    AnalysisReceiver reference(global);
    try {
        Feed(input, reference);
    } catch (const InvalidMIMEData&) {
    } catch (const URLNonAscii&) {
    }
    RequireAnalysis(reference.GetSiteContext().Size() <= AnalysisReceiver::cSiteContextCapacity);
    for (const AnalysisProperty& property : global.properties)
        RequireAnalysis(property.resultId != 0 && property.siteIndex < global.siteList.size());

    static FuzzSite site;
    static MessageFile file(site, FileLocation(StdToUTF8Ref("/nonexistent/fuzz")));
    MessageLocation location(file, 0, MessageLocation::Range{0, static_cast<std::uint32_t>(size)},
                             0, InspectionFingerprint::Empty(), 42);
    AnalysisPropertyList table;
    table.global = false;
    AnalysisTemplateReceiver properties(table, location, true);
    AnalysisTemplateDravinReceiver analysis(location, properties);
    try {
        Feed(input, analysis);
    } catch (const InvalidMIMEData&) {
    }
    for (const AnalysisProperty& property : table.properties)
        RequireAnalysis(property.sourceBegin <= property.sourceEnd && property.sourceEnd <= size &&
                        property.analysisId == 42);
    return 0;
}
