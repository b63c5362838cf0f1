// InspectorFipsContext: the host's cryptography state, as the "cryptography" inspectors report
// it. The texts are owned by the host and stay valid until its state next changes.
#pragma once

struct InspectorFipsData {
    bool fipsMode = false;
    bool desiredFipsMode = false;
    const char* fipsFailureMessage = "";
    bool encryptReportDataKnown = false;
    // The three report fields are filled only when the data is known.
    bool encryptReport = false;
    bool desiredEncryptReport = false;
    const char* encryptReportFailureMessage = "";
    const char* version = "";
};

class InspectorFipsContext {
public:
    virtual ~InspectorFipsContext() = default;
    virtual void GetFipsData(InspectorFipsData& data) const = 0;
};
