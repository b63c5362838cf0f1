// The background merge: the maker that frames a content file for an advice-list reader, and the
// merge reader that holds the old notations of each file it starts.
#include "agent/sites/advice/MergeBackgroundReceiver.h"

#include "agent/sites/notation/NotationHolder.h"

void AdviceListMaker::StartFile(MessageFile& file) {
    receiver_.StartFile(file);
    Start();
    receiver_.PrepareForOptimizations();
}

void AdviceListMaker::End() {
    bytes_.ReceiveEnd();
    receiver_.Commit();
    receiver_.ReleaseAll();
}

MergeBackgroundReceiver::MergeBackgroundReceiver(ContentAdviceList& list)
    : MergeAdvisoryReceiver(list) {}

MergeBackgroundReceiver::~MergeBackgroundReceiver() = default;

void MergeBackgroundReceiver::StartFile(MessageFile& file) {
    ReleaseAll();
    MergeAdvisoryReceiver::StartFile(file);
    holder_ = std::make_unique<NotationHolder>(file);
    UseHolder(holder_.get());
}

void MergeBackgroundReceiver::ReleaseAll() {
    MergeAdvisoryReceiver::ReleaseAll();
    UseHolder(nullptr);
    holder_.reset();
}
