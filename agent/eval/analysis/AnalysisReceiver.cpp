// The property-reference reader: the fields of each part are collected, and the reference is
// taken when its body starts.
#include "agent/eval/analysis/AnalysisReceiver.h"

#include "agent/eval/properties/AnalysisPropertyList.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/url/URL.h"

#include <string_view>

namespace {

constexpr std::uint32_t cPropertyReferenceType = 0x4029;

} // namespace

bool KeepStatisticsText(ConstData text) {
    return Ascii::EqualIgnoringCase(text, ConstData(std::string_view("true")));
}

AnalysisReceiver::AnalysisReceiver(AnalysisPropertyList& table) : table(table) {
    analysisId.Start();
    propertyId.Start();
    resultId.Start();
}

void AnalysisReceiver::Start(std::uint64_t position) {
    AnalysisPartReceiver::Start(position);
    analysisId.Start();
    propertyId.Start();
    resultId.Start();
    siteContext.clear();
    keepStatistics.clear();
}

DataReceiver& AnalysisReceiver::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData("dravin-context")) return analysisId();
    if (name == ConstData("x-property-id")) return propertyId();
    if (name == ConstData("x-result-id")) return resultId();
    if (name == ConstData("site-context")) return filler(siteContext, cSiteContextCapacity);
    if (name == ConstData("x-keep-statistics"))
        return filler(keepStatistics, cKeepStatisticsCapacity);
    return AnalysisPartReceiver::StartField(position, name);
}

LineReceiver& AnalysisReceiver::StartBody(std::uint64_t) {
    if (!analysisId.Valid() || !resultId.Valid() || !propertyId.Valid() || siteContext.empty() ||
        PartType().Value() != cPropertyReferenceType || resultId.Value() == 0 ||
        table.ExistsProperty(resultId.Value(), true))
        return IgnoreLineReceiver::Instance();
    const URL site{ConstData(siteContext)};
    const UStringRef<UTF8> text = site.UText();
    table.AddAnalysisProperty(
        resultId.Value(),
        std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()),
        analysisId.Value(), propertyId.Value(), KeepStatisticsText(ConstData(keepStatistics)),
        false);
    return IgnoreLineReceiver::Instance();
}
