// The upload status as the inspectors read it, and the publication of the upload worker.
#include "agent/eval/context/ClientInspectorStatusContext.h"

#include "foundation/core/textview/StdTextViews.h"

const UploadProgressSource* ClientInspectorStatusContext::uploadManager = nullptr;

bool ClientInspectorStatusContext::GetUploadStatusString(AutoUString<UTF8>& status) const {
    const UploadProgressSource* source = uploadManager;
    if (source == nullptr) return false;
    const std::string progress = source->GetUploadProgress();
    status = MakeUString(StdToUTF8Ref(progress));
    return true;
}

UploadManagerPublication::UploadManagerPublication(const UploadProgressSource& source_)
    : source(&source_) {
    ClientInspectorStatusContext::uploadManager = source;
}

UploadManagerPublication::~UploadManagerPublication() {
    if (ClientInspectorStatusContext::uploadManager == source)
        ClientInspectorStatusContext::uploadManager = nullptr;
}
