// The JSON forms of the basic types: object brackets, bool, texts, local-text strings, URLs,
// file locations, versions, wall-clock times and instants.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"
#include "foundation/text/transcoding/LocalString.h"
#include "foundation/text/versions/ManyVersionText.h"

namespace {

UStringRef<UTF8> StringText(const SharingPtr<JSONValue>& node) {
    return Get<JSONString>(node).Text();
}

UStringRef<UTF8> AsUTF8(ConstData bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

} // namespace

void BeginObject(const SharingPtr<JSONValue>& node) {
    Get<JSONObject>(node);
}

void BeginObject(JSONWriter& writer) {
    writer.BeginObject();
}

void EndObject(JSONWriter& writer) {
    writer.EndObject();
}

void JSONSerialize(const SharingPtr<JSONValue>& node, bool& to) {
    to = Get<JSONBool>(node).Value();
}

void JSONSerialize(JSONWriter& writer, const UStringRef<UTF8>& text) {
    writer.WriteString(text);
}

void JSONSerialize(JSONWriter& writer, const AutoUString<UTF8>& text) {
    writer.WriteString(text.Ref());
}

void JSONSerialize(JSONWriter& writer, const SharedUString<UTF8>& text) {
    writer.WriteString(text.Ref());
}

void JSONSerialize(const SharingPtr<JSONValue>& node, AutoUString<UTF8>& to) {
    to = MakeUString(StringText(node));
}

void JSONSerialize(const SharingPtr<JSONValue>& node, SharedUString<UTF8>& to) {
    to = MakeUString(StringText(node));
}

void JSONSerialize(JSONWriter& writer, const std::string& localText) {
    writer.WriteString(Convert<AutoUString<UTF8>>(localText).Ref());
}

void JSONSerialize(const SharingPtr<JSONValue>& node, std::string& to) {
    std::string local = Convert<std::string>(StringText(node));
    local.resize(local.find('\0') == std::string::npos ? local.size() : local.find('\0'));
    to = std::move(local);
}

void JSONSerialize(JSONWriter& writer, const URL& url) {
    writer.WriteString(url.UText());
}

void JSONSerialize(const SharingPtr<JSONValue>& node, URL& to) {
    to = URL(StringText(node));
}

void JSONSerialize(JSONWriter& writer, const FileLocation& location) {
    writer.WriteString(location.PathRef());
}

void JSONSerialize(const SharingPtr<JSONValue>& node, FileLocation& to) {
    const CopiedUString<UTF8> path(StringText(node));
    to = FileLocation(path.Ref());
}

void JSONSerialize(JSONWriter& writer, const ManyVersionOfSize<128>& version) {
    writer.WriteString(AsUTF8(ManyVersionToText(version).Bytes()));
}

void JSONSerialize(const SharingPtr<JSONValue>& node, ManyVersionOfSize<128>& to) {
    const UStringRef<UTF8> text = StringText(node);
    to = TextToManyVersion(ConstData(text.begin(), text.end()));
}

void JSONSerialize(JSONWriter& writer, const TimeObject& time) {
    writer.WriteString(AsUTF8(TimeToText(time).Bytes()));
}

void JSONSerialize(const SharingPtr<JSONValue>& node, TimeObject& to) {
    to = TextToTime(StringText(node));
}

void JSONSerialize(JSONWriter& writer, Instant at) {
    JSONSaveInteger(writer, at.Microseconds());
}

void JSONSerialize(const SharingPtr<JSONValue>& node, Instant& to) {
    std::int64_t microseconds = 0;
    JSONLoadInteger(node, microseconds);
    to = Instant(microseconds);
}
