// GuardResult: the answer of one relevance test of a content message's guard, with the
// fingerprint of the evaluation that gave it.
#pragma once

#include "relevance/engine/fingerprint/InspectionFingerprint.h"

struct GuardResult {
    bool relevant = false;
    // Taken over from an earlier reading whose fingerprint showed nothing changed.
    bool reused = false;
    // The fingerprint of a result that cannot be reused: the engine's opaque fingerprint.
    InspectionFingerprint fingerprint = InspectionFingerprint::Opaque();
};
