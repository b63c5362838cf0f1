// InspectorStatusContext: the progress of the host's file uploads, for the upload-status
// inspectors.
#pragma once

#include "foundation/text/strings/AutoUString.h"

class InspectorStatusContext {
public:
    virtual ~InspectorStatusContext() = default;

    // Moves the upload progress text into `status` and answers true; answers false, leaving
    // `status` as it was, when the host has no uploader.
    virtual bool GetUploadStatusString(AutoUString<UTF8>& status) const = 0;
};
