// InspectorDravinContext: the host's content messages (Dravins). A record of eight optional
// operations through which the content-message inspectors read the host's content list; an empty
// operation means the host lacks that facility, and inspectors raise their Dravin-context error.
// InspectorDravinData is the iteration record those operations fill.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

class SiteMap;

// One content message as the content-message inspectors see it, and the cursor of their
// iteration over a site's messages. Fields in this order.
struct InspectorDravinData {
    // True when the record was obtained while the host was evaluating content relevance.
    bool evaluating = false;
    // The site that holds the message (its name in the agent, its URL in the query tools). A
    // view of text owned by the host, which outlives the record.
    UStringRef<UTF8> siteName;
    // The message's stored relevance as last evaluated by the host.
    bool relevant = false;
    // The message id.
    std::uint64_t id = 0;
    // Position in the host's content list: where a search starts and, after a hit, where the
    // message was found.
    std::uint32_t index = 0;
    // Byte length of the message's header block; 0 until the header operations fill it.
    std::uint32_t headerSize = 0;
    // Caller-owned buffer that receives the header block.
    std::uint8_t* headerBuffer = nullptr;
    // When true the header operations fail; the host's fill operations clear it.
    bool headersUnavailable = false;
};

class InspectorDravinContext {
public:
    virtual ~InspectorDravinContext() = default;

    // 1. Fills `data` for the first content message of `site` at or after `data->index` (relevant
    //    ones only when `relevantOnly`, offers only when `offersOnly`); false when there is none.
    bool (*GetDravinProperties)(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                                bool offersOnly) = nullptr;
    // 2. Sets the header size for the record's index; false when not possible.
    bool (*GetDravinHeaderSize)(InspectorDravinData* data) = nullptr;
    // 3. Reads the header block into the record's header buffer; false when not possible.
    bool (*GetDravinHeaderData)(InspectorDravinData* data) = nullptr;
    // 4. Finds the next header field named `name` (any field when `name` is empty) in `source`,
    //    giving its name, value and the rest of the source behind it; false when there is none.
    bool (*GetDravinHeader)(ConstData& source, ConstData& name, ConstData& value,
                            ConstData& rest) = nullptr;
    // 5. True when content files of the host are missing.
    bool (*FilesMissing)() = nullptr;
    // 6. True while the host is evaluating the relevance of content messages.
    bool (*GetEvaluatingDravinRelevance)() = nullptr;
    // 7. A counter that changes whenever the host's content list changes.
    std::uint32_t (*GetChangeCount)() = nullptr;
    // 8. Fills `data` for the content message whose retrieved properties are being evaluated;
    //    false when there is none.
    bool (*GetCurrentAnalysisProperties)(InspectorDravinData* data) = nullptr;
};

// The content-message context lacks the operation an inspector needs.
class InspectorDravinContextError : public DebuggableException {
public:
    InspectorDravinContextError() = default;
    InspectorDravinContextError(const InspectorDravinContextError&) = default;
    ~InspectorDravinContextError() override = default;
};
