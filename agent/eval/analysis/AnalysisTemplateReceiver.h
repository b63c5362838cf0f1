// The readers of an analysis content message, the definitions of its retrieved properties:
//
// - AnalysisTemplateDravinReceiver reads the message from its content file and finds its part of
//   type application/x-Tarnel-Analysis-Template, whose body is itself a MIME message;
// - AnalysisTemplateReceiver reads that template's parts: each part of type
//   application/x-Tarnel-RiDezevi-Property defines one property ("x-property-id", decimal digits
//   only; "x-relevance-evaluation-period", an interval, zero when absent or unreadable;
//   "x-keep-statistics", "true" in any case), and is applied to a table with
//   AnalysisPropertyList::SetMatchingPropertyItems.
//
// The relevance text is not kept: a property records where its part's body lies in the content
// file, and the time of that file. Use:
//
//     AnalysisTemplateReceiver properties(table, location, add);
//     AnalysisTemplateDravinReceiver(location, properties).Parse();
//
// Parse passes on the file's errors, RequiredValueWouldOverflow for a body beyond the 32-bit
// offsets of a content file, and NoSuchSite from the table (a site it does not know when add is
// false). A failure leaves the table as the parts read so far made it.
#pragma once

#include "agent/eval/analysis/AnalysisPartReceiver.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>

class AnalysisPropertyList;
class MessageLocation;

class AnalysisTemplateReceiver : public AnalysisPartReceiver {
public:
    static constexpr std::size_t cKeepStatisticsCapacity = 32;

    // Applies the properties of the analysis at `location` to `table`; `add` is passed on to
    // SetMatchingPropertyItems. Both must outlive the receiver.
    AnalysisTemplateReceiver(AnalysisPropertyList& table, MessageLocation& location, bool add);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;
    // Forgets the fields collected for the current part.
    void Reset();

private:
    void ApplyProperty(std::uint64_t end);

    AnalysisPropertyList& table;
    MessageLocation& location;
    bool bodySeen = false;
    std::uint64_t bodyStart = 0;
    std::string propertyIdText;
    std::string periodText;
    std::string keepStatistics;
    StringReceiver propertyIdReceiver{propertyIdText};
    StringReceiver periodReceiver{periodText};
    BoundedCopy keepStatisticsFiller;
    bool add;
};

class AnalysisTemplateDravinReceiver : public AnalysisPartReceiver {
public:
    // Reads the message at `location` into `templateReceiver`; both must outlive this receiver.
    AnalysisTemplateDravinReceiver(MessageLocation& location,
                                   AnalysisTemplateReceiver& templateReceiver);

    // Reads the whole message.
    void Parse();

    LineReceiver& StartBody(std::uint64_t position) override;
    void Reset() { ClearContentType(); }

private:
    MessageLocation& location;
    AnalysisTemplateReceiver& templateReceiver;
    MessageMaker templateMaker;
};

// Reads the byte range of the message at `location` from its content file, as one message
// starting at position 0, into `receiver`. The file is used through its open-file cache.
void ReadAnalysisMessage(MessageLocation& location, AnalysisPartReceiver& receiver);

// The URL text of the site that holds a content file: its decoded locator.
std::string AnalysisSiteURL(MessageLocation& location);
