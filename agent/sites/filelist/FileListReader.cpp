// The leaf and container readers of a site file list file, and ReadFileList.
#include "agent/sites/filelist/FileListReader.h"

#include "agent/sites/filelist/FileListErrors.h"
#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/messages/MessageFields.h"

namespace {

const MIMEType& MultipartMixed() {
    static const MIMEType type(MIMEType::Lookup(MIMEMajorType::multipart, ConstData("mixed")));
    return type;
}

const MIMEType& MultipartDirectory() {
    static const MIMEType type(
        MIMEType::Lookup(MIMEMajorType::multipart, ConstData("x-directory2")));
    return type;
}

bool IsContentType(ConstData name) {
    return name == ConstData("content-type");
}

} // namespace

FileListMaker::FileListMaker() : partMessage_(partMaker_) {}

MessageReceiver& FileListMaker::operator()(FileListReceiver& receiver) {
    contentType_.Reset(MIMEType::textPlain);
    signedLevels_.clear();
    directorySplitters_.clear();
    receiver_ = &receiver;
    headerMaker_(headers_).Reset();
    return *this;
}

void FileListMaker::Start(std::uint64_t) {
    contentType_.Reset(MIMEType::textPlain);
    headerMaker_.Reset();
}

DataReceiver& FileListMaker::StartField(std::uint64_t position, ConstData name) {
    if (IsContentType(name)) return field_(contentType_);
    return headerMaker_.StartField(position, name);
}

LineReceiver& FileListMaker::StartBody(std::uint64_t) {
    openType_ = contentType_.Type();
    if (openType_ == MultipartDirectory()) {
        receiver_->Start(headers_);
        entryMaker_.SetTranscodeContext(context_);
        partMaker_(entryMaker_(*receiver_));
        directorySplitters_.push_back(std::make_unique<MultipartSplitter>());
        return (*directorySplitters_.back())(partMessage_, contentType_.Boundary());
    }
    if (openType_ == MIMEType::multipartSigned) {
        signedLevels_.push_back(std::make_unique<SignedLevel>(*this));
        SignedLevel& level = *signedLevels_.back();
        return level.splitter(level.remover, contentType_.Boundary());
    }
    throw NotAFileList();
}

void FileListMaker::ReceiveEnd(std::uint64_t) {
    if (openType_ == MultipartDirectory()) {
        receiver_->ReceiveEnd();
        if (!directorySplitters_.empty()) directorySplitters_.pop_back();
    } else if (openType_ == MIMEType::multipartSigned) {
        if (!signedLevels_.empty()) signedLevels_.pop_back();
    }
    // The enclosing signed level, if any, releases its readers at its own end.
    openType_ = MIMEType::multipartSigned;
}

void MultipartFileListMaker::ContentTypeTee::Start() {
    first_.Start();
    second_.Start();
}

void MultipartFileListMaker::ContentTypeTee::Receive(ConstData bytes) {
    first_.Receive(bytes);
    second_.Receive(bytes);
}

void MultipartFileListMaker::ContentTypeTee::ReceiveEnd() {
    first_.ReceiveEnd();
    second_.ReceiveEnd();
}

MultipartFileListMaker::MultipartFileListMaker(const InspectorTranscodeContext* context)
    : tee_(contentTypeCopy_, contentTypeField_), context_(context) {
    contentTypeCopy_(contentTypeText_, contentTypeCapacity);
    contentTypeField_(contentType_);
}

void MultipartFileListMaker::Bind(FileListReceiver& receiver) {
    receiver_ = &receiver;
    leaf_ = nullptr;
    depth_ = 0;
    containers_.clear();
    merger_.Reset();
}

MessageReceiver& MultipartFileListMaker::operator()(const SignatureAcceptancePolicy& policy,
                                                    FileListReceiver& receiver) {
    Bind(receiver);
    policy_ = &policy;
    activeHeaders_ = nullptr;
    return *this;
}

MessageReceiver& MultipartFileListMaker::operator()(FileListReceiver& receiver) {
    Bind(receiver);
    policy_ = nullptr;
    activeHeaders_ = &headerMaker_(headers_);
    activeHeaders_->Reset();
    return *this;
}

void MultipartFileListMaker::Start(std::uint64_t) {
    contentTypeText_.clear();
    contentType_.Reset(MIMEType::textPlain);
    if (activeHeaders_ != nullptr) activeHeaders_->Reset();
    ++depth_;
}

DataReceiver& MultipartFileListMaker::StartField(std::uint64_t position, ConstData name) {
    if (IsContentType(name)) return tee_;
    if (activeHeaders_ != nullptr) return activeHeaders_->StartField(position, name);
    return DataReceiver::Ignore();
}

LineReceiver& MultipartFileListMaker::StartBody(std::uint64_t position) {
    if (!(contentType_.Type() == MultipartMixed())) return StartLeaf(position);
    if (containers_.size() >= maximumDepth) throw StackFull();
    containers_.push_back(std::make_unique<Container>(*this));
    Container& container = *containers_.back();
    return container.splitter(container.message, contentType_.Boundary());
}

LineReceiver& MultipartFileListMaker::StartLeaf(std::uint64_t position) {
    signatures_.Clear();
    leafMaker_(merger_.StartLeafList());
    if (policy_ != nullptr) {
        leaf_ = &signedMaker_(leafMessage_(leafMaker_), signatures_);
    } else {
        leaf_ = &leafMaker_;
    }
    leafMaker_.SetTranscodeContext(context_);
    leaf_->Start(position);
    // An unsigned leaf's header fields were read here, before its type was known.
    if (policy_ == nullptr) leafMaker_.SetHeaders(headers_);
    PutEntireField(*leaf_, "content-type", ConstData(contentTypeText_));
    return leaf_->StartBody(position);
}

void MultipartFileListMaker::ReceiveEnd(std::uint64_t position) {
    if (leaf_ != nullptr) {
        MessageReceiver* leaf = leaf_;
        leaf_ = nullptr;
        leaf->ReceiveEnd(position);
        if (policy_ != nullptr) {
            signatures_.AuthorizeSigners(*policy_);
            signatures_.ThrowAuthorizationError();
        }
        signatures_.Clear();
    } else if (!containers_.empty()) {
        containers_.pop_back();
    }
    if (depth_ > 0 && --depth_ == 0) merger_.PutMergedFileList(*receiver_);
}

namespace {

void ReadFileListThrough(const FileLocation& file, MessageReceiver& maker, CpuBudget* budget) {
    FileListByteInput input(maker);
    ReadFile(file, input.Input(), 0, budget);
}

} // namespace

void ReadFileList(const FileLocation& file, FileListReceiver& receiver,
                  const SignatureAcceptancePolicy& policy, const InspectorTranscodeContext* context,
                  CpuBudget* budget) {
    MultipartFileListMaker maker(context);
    ReadFileListThrough(file, maker(policy, receiver), budget);
}

void ReadFileList(const FileLocation& file, FileListReceiver& receiver,
                  const InspectorTranscodeContext* context) {
    MultipartFileListMaker maker(context);
    ReadFileListThrough(file, maker(receiver), nullptr);
}
