// The client's facts document and the process-wide copy of it.
#include "files/inspectors/client/ClientInfo.h"

#include "foundation/formats/json/JSONWriter.h"
#include "foundation/text/strings/UStringBuilder.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/identity/Hardware.h"
#include "relevance/inspectors/osidentity/OSIdentity.h"
#include "relevance/inspectors/system/OSIsLittleEndian.h"
#include "relevance/inspectors/system/OperatingSystem.h"

namespace {

// Empty until the first document is built.
inspector_string& CachedDocument() {
    static inspector_string document;
    return document;
}

// The uuid as the document writes it, read back the same way.
uuid RoundTrip(const uuid& value) {
    return StringAsUuid(UuidAsString(value), OSIsLittleEndian());
}

} // namespace

inspector_string ClientInfo::GetJson() {
    inspector_string& cached = CachedDocument();
    if (cached.begin() != cached.End()) return cached;
    hardware machine;
    try {
        machine = hardware_of_world();
        hardwareSerial = hardware_serial(Of{}, machine);
    } catch (...) {
        throw NoSuchObject();
    }
    try {
        hardwareUuid = RoundTrip(hardware_uuid(Of{}, machine));
    } catch (...) {
        hardwareUuid = uuid();
    }
    try {
        osUuid = RoundTrip(Uuid_of(Of{}, Os_of_world()));
    } catch (...) {
        osUuid = uuid();
    }
    const std::string document = BuildJson(*this);
    cached = AsInspectorString(ConstData(std::string_view(document)));
    return cached;
}

std::string BuildJson(const ClientInfo& info) {
    UStringBuilder<UTF8> text;
    JSONWriter writer(text);
    writer.BeginDocument();
    writer.BeginObject();
    if (info.hardwareSerial.begin() != info.hardwareSerial.End())
        JSONSerialize(writer, U8("hardwareSerial"), info.hardwareSerial.Text());
    if (info.hardwareUuid != uuid())
        JSONSerialize(writer, U8("hardwareUuid"), UuidAsString(info.hardwareUuid, false).Text());
    if (info.osUuid != uuid())
        JSONSerialize(writer, U8("osUuid"), UuidAsString(info.osUuid).Text());
    writer.EndObject();
    writer.EndDocument();
    const UStringRef<UTF8> built = text.Ref();
    return std::string(reinterpret_cast<const char*>(built.begin()), built.SizeInUnits());
}

inspector_string Info_of(Of, const client&) {
    ClientInfo info;
    return info.GetJson();
}

void ResetClientInfoForTesting() {
    CachedDocument() = inspector_string();
}
