// The client's facts document: a compact JSON object with the hardware serial number, the
// hardware uuid and the operating system's uuid, each left out when it is not known. The document
// is built once per process, on the first call that can read the hardware serial, and then kept.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/identity/Uuid.h"

#include <string>

class client;

class ClientInfo {
public:
    // The kept document, or a new one: NoSuchObject, keeping nothing, when the hardware or its
    // serial cannot be read; a uuid that cannot be read is left out.
    inspector_string GetJson();

    uuid osUuid;
    uuid hardwareUuid;
    inspector_string hardwareSerial;
};

// The document of a filled record: "hardwareSerial", "hardwareUuid", "osUuid" in that order.
std::string BuildJson(const ClientInfo& info);

// The getter of "info" of "client".
inspector_string Info_of(Of, const client&);

// Forgets the kept document.
void ResetClientInfoForTesting();
