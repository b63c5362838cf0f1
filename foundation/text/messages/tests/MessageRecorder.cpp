// The recording message receiver of the message tests.
#include "foundation/text/messages/tests/MessageRecorder.h"

namespace {

std::string Text(ConstData bytes) {
    return MakeString(bytes);
}

} // namespace

void MessageRecorder::AddText(const std::string& prefix, ConstData text) {
    if (!events.empty() && events.back().starts_with(prefix))
        events.back() += Text(text);
    else
        events.push_back(prefix + Text(text));
}

void MessageRecorder::Start(std::uint64_t position) {
    events.push_back("Start(" + std::to_string(position) + ")");
}

DataReceiver& MessageRecorder::StartField(std::uint64_t position, ConstData name) {
    events.push_back("Field(" + std::to_string(position) + "," + Text(name) + ")");
    return value_;
}

void MessageRecorder::EndField(std::uint64_t position) {
    events.push_back("EndField(" + std::to_string(position) + ")");
}

LineReceiver& MessageRecorder::StartBody(std::uint64_t position) {
    events.push_back("Body(" + std::to_string(position) + ")");
    return body_;
}

void MessageRecorder::ReceiveEnd(std::uint64_t position) {
    events.push_back("End(" + std::to_string(position) + ")");
}

void MessageRecorder::BodyLines::Start(std::uint64_t position) {
    owner_.events.push_back("B:Start(" + std::to_string(position) + ")");
}

void MessageRecorder::BodyLines::ReceiveLineBreak(Range<std::uint64_t> range) {
    owner_.events.push_back("B:Break(" + std::to_string(range.first) + "," +
                            std::to_string(range.second) + ")");
}

void MessageRecorder::BodyLines::ReceiveEnd(std::uint64_t position) {
    owner_.events.push_back("B:End(" + std::to_string(position) + ")");
}

std::vector<std::string> MessageRecorder::Fields() const {
    std::vector<std::string> fields;
    bool inValue = false;
    for (const std::string& event : events) {
        if (event.starts_with("Field(")) {
            const std::size_t comma = event.find(',');
            fields.push_back(event.substr(comma + 1, event.size() - comma - 2) + "=");
            inValue = true;
        } else if (event.starts_with("EndField(")) {
            inValue = false;
        } else if (inValue && event.starts_with("V:")) {
            fields.back() += event.substr(2);
        }
    }
    return fields;
}

std::string MessageRecorder::Body() const {
    std::string body;
    for (const std::string& event : events) {
        if (event.starts_with("B:T:")) body += event.substr(4);
        if (event.starts_with("B:Break(")) body += "\n";
    }
    return body;
}
