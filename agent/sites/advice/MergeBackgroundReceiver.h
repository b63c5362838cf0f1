// The merge of changed content files as the background evaluation drives it. AdviceListMaker
// turns the bytes of a content file into message events for an advice-list reader (bytes, lines,
// messages) and frames each file with the reader's file events. MergeBackgroundReceiver is the
// merge reader that makes its own notation holder for each file it starts.
//
//     MergeBackgroundReceiver merge(list);
//     AdviceListMaker maker(merge);
//     maker.StartFile(file);
//     ... maker.Receive(chunk) ...
//     maker.End();   // commits the holder and releases it
//
// A file without bytes produces no message events: a line splitter ended without any line would
// end a message that was never started, and its end would land on another file's entry.
#pragma once

#include "agent/sites/advice/MergeAdvisoryReceiver.h"

#include <memory>

class AdviceListMaker {
public:
    explicit AdviceListMaker(AdviceListReceiver& receiver) : receiver_(receiver) {}

    // Resets the reader and starts a file's bytes.
    void Start() { bytes_.Start(); }
    // The reader's StartFile, Start, then the reader's PrepareForOptimizations.
    void StartFile(MessageFile& file);
    // The next bytes of the file, in pieces of any size.
    void Receive(ConstData bytes) { bytes_.Receive(bytes); }
    // Ends the lines (and the last message), then commits and releases the reader.
    void End();
    void ReleaseAll() { receiver_.ReleaseAll(); }
    void Reset() { receiver_.Reset(); }

private:
    AdviceListReceiver& receiver_;
    DigestMaker bytes_{receiver_};
};

class MergeBackgroundReceiver : public MergeAdvisoryReceiver {
public:
    explicit MergeBackgroundReceiver(ContentAdviceList& list);
    ~MergeBackgroundReceiver() override;

    // Drops a holder left from an earlier file, then holds the old notations of `file`.
    void StartFile(MessageFile& file) override;
    // Releases the reader and drops the holder (uncommitted, it puts the old records back).
    void ReleaseAll() override;

private:
    std::unique_ptr<NotationHolder> holder_;
};
