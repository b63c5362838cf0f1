// The operating system's identity that the zone inspectors give: its uuid, which the client's
// facts document reads too.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/inspectors/identity/Uuid.h"
#include "relevance/inspectors/system/OperatingSystem.h"

// The UUID of the zone this process runs in. The zone lookup's errors pass through; a zone
// without a UUID, or with a text that is not one, gives NoSuchObject.
uuid Uuid_of(Of, const operating_system&);
