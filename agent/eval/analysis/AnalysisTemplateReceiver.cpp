// Reading analysis templates: the message is read from its content file, its template part is
// parsed as a message of its own, and every property part of the template updates the table
// when the part ends.
#include "agent/eval/analysis/AnalysisTemplateReceiver.h"

#include "agent/eval/analysis/AnalysisReceiver.h"
#include "agent/eval/properties/AnalysisPropertyList.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/timeparse/TextToInterval.h"

#include <array>
#include <limits>
#include <string_view>

namespace {

constexpr std::uint32_t cAnalysisTemplateType = 0x4025;
constexpr std::uint32_t cPropertyType = 0x4028;

std::uint32_t ContentFileOffset(std::uint64_t begin, std::uint64_t position) {
    const std::uint64_t offset = begin + position;
    if (offset > std::numeric_limits<std::uint32_t>::max()) throw RequiredValueWouldOverflow();
    return static_cast<std::uint32_t>(offset);
}

} // namespace

void ReadAnalysisMessage(MessageLocation& location, AnalysisPartReceiver& receiver) {
    MessageFile& file = location.File();
    OpenFileUse use(file);
    MessageMaker message(receiver.Reader());
    LineMaker lines(message);
    lines.Start(0);
    std::array<std::uint8_t, 1024> block;
    for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(),
                              location.GetRange().begin, location.GetRange().end);
         loop.Unfinished(); ++loop)
        lines.Receive(*loop);
    lines.ReceiveEnd();
}

std::string AnalysisSiteURL(MessageLocation& location) {
    MessageFileOwner& owner = location.File().Owner();
    Site* site = dynamic_cast<Site*>(&owner);
    const UStringRef<UTF8> text = site ? site->SiteLocatorDecoded() : owner.SiteLocatorText();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

AnalysisTemplateReceiver::AnalysisTemplateReceiver(AnalysisPropertyList& table,
                                                   MessageLocation& location, bool add)
    : table(table), location(location), add(add) {}

void AnalysisTemplateReceiver::Reset() {
    ClearContentType();
    propertyIdText.clear();
    periodText.clear();
    keepStatistics.clear();
}

void AnalysisTemplateReceiver::Start(std::uint64_t position) {
    AnalysisPartReceiver::Start(position);
    Reset();
}

DataReceiver& AnalysisTemplateReceiver::StartField(std::uint64_t position, ConstData name) {
    bodySeen = false;
    if (name == ConstData("x-property-id")) return propertyIdReceiver;
    if (name == ConstData("x-relevance-evaluation-period")) return periodReceiver;
    if (name == ConstData("x-keep-statistics"))
        return keepStatisticsFiller(keepStatistics, cKeepStatisticsCapacity);
    return AnalysisPartReceiver::StartField(position, name);
}

LineReceiver& AnalysisTemplateReceiver::StartBody(std::uint64_t position) {
    bodySeen = false;
    if (PartType().Value() == cPropertyType) {
        bodySeen = true;
        bodyStart = position;
    }
    return IgnoreLineReceiver::Instance();
}

void AnalysisTemplateReceiver::ReceiveEnd(std::uint64_t position) {
    if (bodySeen) {
        bodySeen = false;
        ApplyProperty(position);
    }
    AnalysisPartReceiver::ReceiveEnd(position);
}

void AnalysisTemplateReceiver::ApplyProperty(std::uint64_t end) {
    std::uint64_t propertyId = 0;
    if (!ConstDataToUint64(ConstData(propertyIdText), propertyId)) return;
    TimeInterval interval;
    if (!periodText.empty()) {
        try {
            interval = TextToInterval(ConstData(periodText));
        } catch (...) {
            interval = TimeInterval();
        }
    }
    const std::uint64_t begin = location.GetRange().begin;
    const std::uint32_t sourceBegin = ContentFileOffset(begin, bodyStart);
    const std::uint32_t sourceEnd = ContentFileOffset(begin, end);
    table.SetMatchingPropertyItems(add, AnalysisSiteURL(location), location.DravinID(), propertyId,
                                   KeepStatisticsText(ConstData(keepStatistics)), interval,
                                   sourceBegin, sourceEnd, location.File().StoredTime());
}

AnalysisTemplateDravinReceiver::AnalysisTemplateDravinReceiver(
    MessageLocation& location, AnalysisTemplateReceiver& templateReceiver)
    : location(location), templateReceiver(templateReceiver) {}

void AnalysisTemplateDravinReceiver::Parse() {
    ReadAnalysisMessage(location, *this);
}

LineReceiver& AnalysisTemplateDravinReceiver::StartBody(std::uint64_t) {
    if (PartType().Value() == cAnalysisTemplateType)
        return templateMaker(templateReceiver.Reader());
    return IgnoreLineReceiver::Instance();
}
