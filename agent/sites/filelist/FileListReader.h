// Reading a site file list file into a FileListReceiver: one Start with the list headers, one
// ReceiveFileListEntry per entry, one ReceiveEnd, and all of it only once the whole file has
// been read (and, under a signature policy, every leaf's signature checked), so a failure
// anywhere delivers nothing.
//
// The file's bytes run through the compression remover (a file that starts with the
// compressed-file signature is inflated), a line splitter and the message parser into
// MultipartFileListMaker, which follows "multipart/mixed" containers (at most 10 deep) and hands
// every leaf to a FileListMaker: an unsigned "multipart/x-directory2" document, or a
// "multipart/signed" one whose first part is the document. The leaves' entries are merged
// (FileListMerger) and the merged list goes to the caller's receiver at the end.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/net/relayio/CompressionRemover.h"
#include "agent/sites/filelist/FileListFieldMakers.h"
#include "agent/sites/filelist/FileListMerger.h"
#include "agent/sites/filelist/FileListReceiver.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/LineMaker.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class InspectorTranscodeContext;

// Reads one leaf: an unsigned directory document, whose own header fields are the list headers,
// or a signed one, whose first part is read again as a leaf (its signature part ignored).
// Anything else throws NotAFileList.
class FileListMaker : public MessageReceiver {
public:
    FileListMaker();
    FileListMaker(const FileListMaker&) = delete;
    FileListMaker& operator=(const FileListMaker&) = delete;

    // Binds the receiver of the leaf's list and releases the readers of an earlier leaf.
    MessageReceiver& operator()(FileListReceiver& receiver);
    void SetTranscodeContext(const InspectorTranscodeContext* context) { context_ = context; }
    // Copies every header field into the leaf's own header set.
    void SetHeaders(const FileListHeaderSet& headers) { headers_ = headers; }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    // The readers of one open "multipart/signed" level.
    struct SignedLevel {
        explicit SignedLevel(FileListMaker& maker) : message(maker), remover(message) {}
        MessageMaker message;
        SignatureRemover remover;
        MultipartSplitter splitter;
    };

    FileListReceiver* receiver_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    FileListEntryMaker entryMaker_;
    FileListPartMaker partMaker_;
    MessageMaker partMessage_;
    FileListHeaderSet headers_;
    FileListHeaderSetMaker headerMaker_;
    const InspectorTranscodeContext* context_ = nullptr;
    std::vector<std::unique_ptr<SignedLevel>> signedLevels_;
    std::vector<std::unique_ptr<MultipartSplitter>> directorySplitters_;
    MIMEType openType_;
};

// Reads the container layers of a file list file and dispatches its leaves; see above.
class MultipartFileListMaker : public MessageReceiver {
public:
    // Containers nest at most this deep, the outermost counting as the first.
    static constexpr std::size_t maximumDepth = 10;
    // The raw Content-Type value kept for replaying it into a leaf.
    static constexpr std::size_t contentTypeCapacity = 512;

    explicit MultipartFileListMaker(const InspectorTranscodeContext* context);
    MultipartFileListMaker(const MultipartFileListMaker&) = delete;
    MultipartFileListMaker& operator=(const MultipartFileListMaker&) = delete;

    // Binds for one read, checking every leaf's signature under `policy`.
    MessageReceiver& operator()(const SignatureAcceptancePolicy& policy,
                                FileListReceiver& receiver);
    // Binds for one read without any signature check.
    MessageReceiver& operator()(FileListReceiver& receiver);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    // Sends a Content-Type value both to the raw copy and to its parser.
    class ContentTypeTee : public DataReceiver {
    public:
        ContentTypeTee(DataReceiver& first, DataReceiver& second)
            : first_(first), second_(second) {}
        void Start() override;
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override;
        using DataReceiver::Receive;

    private:
        DataReceiver& first_;
        DataReceiver& second_;
    };

    // A container's part reader and splitter.
    struct Container {
        explicit Container(MultipartFileListMaker& maker) : message(maker) {}
        MessageMaker message;
        MultipartSplitter splitter;
    };

    void Bind(FileListReceiver& receiver);
    LineReceiver& StartLeaf(std::uint64_t position);

    FileListReceiver* receiver_ = nullptr;
    const SignatureAcceptancePolicy* policy_ = nullptr;
    std::string contentTypeText_;
    BoundedCopy contentTypeCopy_;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeField_;
    ContentTypeTee tee_;
    FileListHeaderSet headers_;
    FileListHeaderSetMaker headerMaker_;
    FileListHeaderReceiver* activeHeaders_ = nullptr;
    FileListMaker leafMaker_;
    MessageMaker leafMessage_;
    SignedMessageMaker signedMaker_;
    SignatureSet signatures_;
    MessageReceiver* leaf_ = nullptr;
    const InspectorTranscodeContext* context_;
    std::size_t depth_ = 0;
    std::vector<std::unique_ptr<Container>> containers_;
    FileListMerger merger_;
};

// The byte end of a reader: bytes fed to Input() are expanded when compressed, cut into lines
// and parsed as a message for the bound maker (a MultipartFileListMaker).
class FileListByteInput {
public:
    explicit FileListByteInput(MessageReceiver& maker) : message_(maker), lines_(message_) {
        remover_(lines_);
    }
    FileListByteInput(const FileListByteInput&) = delete;
    FileListByteInput& operator=(const FileListByteInput&) = delete;

    DataReceiver& Input() { return remover_; }

private:
    MessageMaker message_;
    LineMaker lines_;
    CompressionRemover remover_;
};

// Reads the file into the receiver, checking every leaf's signature under the policy. The
// context and the budget may be null; the budget is balanced after every 2048-byte chunk.
void ReadFileList(const FileLocation& file, FileListReceiver& receiver,
                  const SignatureAcceptancePolicy& policy, const InspectorTranscodeContext* context,
                  CpuBudget* budget);
// The same without any signature check and without a budget.
void ReadFileList(const FileLocation& file, FileListReceiver& receiver,
                  const InspectorTranscodeContext* context);
