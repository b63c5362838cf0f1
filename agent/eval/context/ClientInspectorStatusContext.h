// ClientInspectorStatusContext: the agent's answer to the upload-status inspectors. The upload
// worker lives above the evaluation layer; the main driver publishes it here for as long as it
// exists (UploadManagerPublication), and before or after that the context has no upload status.
#pragma once

#include "relevance/engine/contexts/InspectorStatusContext.h"

#include <string>

// What the status context reads of the upload worker: its progress text, copied under the
// worker's lock (the worker thread writes it).
class UploadProgressSource {
public:
    virtual ~UploadProgressSource() = default;
    virtual std::string GetUploadProgress() const = 0;
};

class ClientInspectorStatusContext : public InspectorStatusContext {
public:
    // False, with `status` unchanged, while no upload worker is published; otherwise its
    // progress text.
    bool GetUploadStatusString(AutoUString<UTF8>& status) const override;

    // The published upload worker; null when there is none. Set on the main thread.
    static const UploadProgressSource* uploadManager;
};

// Publishes an upload worker for the scope of this object; the pointer is null again when it
// goes (unless a later publication replaced it).
class UploadManagerPublication {
public:
    explicit UploadManagerPublication(const UploadProgressSource& source);
    ~UploadManagerPublication();
    UploadManagerPublication(const UploadManagerPublication&) = delete;
    UploadManagerPublication& operator=(const UploadManagerPublication&) = delete;

private:
    const UploadProgressSource* source;
};
