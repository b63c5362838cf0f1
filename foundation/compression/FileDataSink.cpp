// The file sink's stream frame.
#include "foundation/compression/FileDataSink.h"

// operator() already positions the writer; this returns a repeated stream to the same offset.
void FileDataSink::Start() {
    if (path_ != nullptr) writer_.Start(*path_, offset_);
}

void FileDataSink::ReceiveEnd() {
    if (mode_ == FlushMode::flushAtEnd && path_ != nullptr) path_->Flush();
}
