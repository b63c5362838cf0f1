// The content-message reader: the advice-list walk, the header reads and the header field finder.
#include "agent/sites/content/DravinReader.h"
#include "foundation/core/bytes/Ascii.h"

#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/MessageReference.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <algorithm>

namespace {

bool Wanted(MessageLocation& location, std::uint32_t index, const SiteMap* site, bool relevantOnly,
            bool offersOnly) {
    if (!location.HasFlag(MessageFlag::complete)) return false;
    if (location.File().Owner().SiteMapEntry() != site) return false;
    if (relevantOnly && !location.HasFlag(MessageFlag::relevant)) return false;
    if (offersOnly && !location.HasFlag(MessageFlag::offer)) return false;
    return AdviceList::TheAdviceList().IsLeafOrGroupLeader(location, index);
}

// The message at data->index when the header operations may use it, else null.
MessageLocation* HeaderLocation(const InspectorDravinData* data) {
    if (!data || data->headersUnavailable) return nullptr;
    AdviceList& list = AdviceList::TheAdviceList();
    if (data->index >= list.Count()) return nullptr;
    return &list[data->index];
}

std::uint32_t HeaderSizeOf(MessageLocation& location) {
    const MessageReference message(location);
    return message->BodyStart() - message->Start();
}

} // namespace

bool DRGetDravinProperties(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                           bool offersOnly) {
    if (!site || !data) return false;
    AdviceList& list = AdviceList::TheAdviceList();
    for (std::uint32_t index = data->index; index < list.Count(); ++index) {
        MessageLocation& location = list[index];
        if (!Wanted(location, index, site, relevantOnly, offersOnly)) continue;
        data->index = index;
        data->id = location.DravinID();
        data->relevant = location.HasFlag(MessageFlag::relevant);
        data->headerSize = 0;
        data->headersUnavailable = false;
        data->siteName = location.File().Owner().SiteLocatorText();
        return true;
    }
    return false;
}

bool DRGetDravinHeaderSize(InspectorDravinData* data) {
    MessageLocation* location = HeaderLocation(data);
    if (!location) return false;
    data->headerSize = HeaderSizeOf(*location);
    return true;
}

bool DRGetDravinHeaderData(InspectorDravinData* data) {
    if (!data || !data->headerBuffer || data->headerSize == 0) return false;
    MessageLocation* location = HeaderLocation(data);
    if (!location) return false;
    // The caller's buffer comes without its length: read only what the size operation gave.
    if (data->headerSize != HeaderSizeOf(*location)) return false;
    MessageFile& file = location->File();
    const OpenFileUse use(file);
    MessageFileReadingPath(file).Read(location->Start(), data->headerBuffer, data->headerSize);
    return true;
}

namespace {

struct MatchFound {};
struct EndOfHeaders {};

// Remembers the last piece of a field's value.
class DravinHeaderDataReceiver final : public DataReceiver {
public:
    void Start() override { m_last = ConstData(); }
    void Receive(ConstData bytes) override { m_last = bytes; }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    ConstData Last() const { return m_last; }

private:
    ConstData m_last;
};

class DravinHeaderReceiver final : public MessageReceiver {
public:
    DravinHeaderReceiver(ConstData message, ConstData& name, ConstData& value, ConstData& rest)
        : m_message(message), m_name(name), m_value(value), m_rest(rest), m_wanted(name) {}

    void Start(std::uint64_t) override { m_found = false; }
    DataReceiver& StartField(std::uint64_t position, ConstData field) override {
        if (m_found) {
            AdvanceRest(position);
            throw MatchFound();
        }
        if (m_wanted.Size() != 0) {
            if (!Ascii::EqualIgnoringCase(m_wanted, field)) return DataReceiver::Ignore();
        } else {
            m_name = ConstData(m_message.begin() + position, field.Size());
        }
        m_found = true;
        return m_data;
    }
    void EndField(std::uint64_t) override {
        if (m_found) m_value = m_data.Last();
    }
    LineReceiver& StartBody(std::uint64_t) override { throw EndOfHeaders(); }
    void ReceiveEnd(std::uint64_t position) override { AdvanceRest(position); }
    bool Found() const { return m_found; }

private:
    void AdvanceRest(std::uint64_t position) {
        if (position > 0xFFFFFFFFu) throw RequiredValueWouldOverflow();
        m_rest = ConstData(m_rest.begin() + position, m_rest.end());
    }

    ConstData m_message;
    ConstData& m_name;
    ConstData& m_value;
    ConstData& m_rest;
    ConstData m_wanted;
    DravinHeaderDataReceiver m_data;
    bool m_found = false;
};

} // namespace

bool DRGetDravinHeader(ConstData& message, ConstData& name, ConstData& value, ConstData& rest) {
    rest = message;
    const ConstData source = message;
    DravinHeaderReceiver fields(source, name, value, rest);
    try {
        MessageMaker messages(fields);
        LineMaker lines(messages);
        lines.Start();
        lines.Receive(source);
        lines.ReceiveEnd();
    } catch (const MatchFound&) {
        return true;
    } catch (const EndOfHeaders&) {
    } catch (...) {
        return false;
    }
    // The header ended on the wanted field: it is the last one, and nothing of the header is
    // left behind it.
    if (!fields.Found()) return false;
    rest = ConstData(source.end(), source.end());
    return true;
}

void FillDravinReaders(InspectorDravinContext& context) {
    context.GetDravinProperties = &DRGetDravinProperties;
    context.GetDravinHeaderSize = &DRGetDravinHeaderSize;
    context.GetDravinHeaderData = &DRGetDravinHeaderData;
    context.GetDravinHeader = &DRGetDravinHeader;
}
