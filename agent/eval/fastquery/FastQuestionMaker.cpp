// The reader of a fast query's signed document; see FastQuestionMaker.h.
#include "agent/eval/fastquery/FastQuestionMaker.h"

#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/messages/MessageFields.h"
#include "foundation/text/streams/LineMaker.h"

#include <string_view>

namespace {

const MIMEType& MultipartDigest() {
    static const MIMEType type(MIMEType::Lookup(MIMEMajorType::multipart, ConstData("digest")));
    return type;
}

const MIMEType& PropertyReference() {
    static const MIMEType type(MIMEType::Lookup(MIMEMajorType::application,
                                                ConstData("x-tarnel-ridezevi-property-reference")));
    return type;
}

bool Named(ConstData name, std::string_view expected) {
    return name == ConstData(expected.data(), expected.size());
}

} // namespace

FastQuestionMaker::FastQuestionMaker(const SignatureAcceptancePolicy& policy, FastQuery& query)
    : policy_(policy), query_(query), contentMessage_(*this), partMessage_(*this) {
    contentTypeCopy_(contentTypeText_, contentTypeCapacity);
    contentTypeField_(contentType_);
    contentTypeTee_(contentTypeCopy_, contentTypeField_);
}

MessageReceiver& FastQuestionMaker::operator()() {
    depth_ = 0;
    signed_ = nullptr;
    return *this;
}

void FastQuestionMaker::Start(std::uint64_t) {
    ++depth_;
    contentType_.Reset(MIMEType::textPlain);
    if (depth_ == 1) contentTypeText_.clear();
}

DataReceiver& FastQuestionMaker::Target(std::string& text) {
    return field_(text);
}

DataReceiver& FastQuestionMaker::StartField(std::uint64_t, ConstData name) {
    if (Named(name, "content-type")) {
        // Only the document's own value is kept raw, for the signed-message reader.
        if (depth_ == 1) return contentTypeTee_;
        return contentTypeField_;
    }
    if (depth_ != 2) return DataReceiver::Ignore();
    if (Named(name, "x-applicable-when")) {
        query_.applicabilityExpressions.emplace_back();
        return Target(query_.applicabilityExpressions.back());
    }
    if (Named(name, "query-issuer-name")) return Target(query_.issuerName);
    if (Named(name, "query-issuer-ismo")) return Target(query_.issuerIsMasterOperator);
    if (Named(name, "query-context-islc")) return Target(query_.clientContext);
    if (Named(name, "query-id")) return Target(queryIdText_);
    return DataReceiver::Ignore();
}

LineReceiver& FastQuestionMaker::StartBody(std::uint64_t position) {
    const MIMEType type = contentType_.Type();
    if (depth_ == 1) {
        if (!(type == MIMEType::multipartSigned)) throw InvalidQuestionFormat();
        signatures_.Clear();
        queryIdText_.clear();
        signed_ = &signedMaker_(contentMessage_, signatures_);
        signed_->Start(position);
        PutEntireField(*signed_, "content-type", ConstData(contentTypeText_));
        return signed_->StartBody(position);
    }
    if (depth_ == 2) {
        if (!(type == MultipartDigest())) throw InvalidQuestionFormat();
        return digestSplitter_(partMessage_, contentType_.Boundary());
    }
    if (!(type == PropertyReference())) throw InvalidQuestionFormat();
    query_.questions.emplace_back();
    return questionLines_(LineFlattener::crlf, question_(query_.questions.back()));
}

void FastQuestionMaker::ReceiveEnd(std::uint64_t position) {
    if (depth_ == 1 && signed_ != nullptr) {
        MessageReceiver* reader = signed_;
        signed_ = nullptr;
        reader->ReceiveEnd(position);
        signatures_.AuthorizeSigners(policy_);
        signatures_.ThrowAuthorizationError();
        signatures_.Clear();
        if (queryIdText_ != std::to_string(query_.id)) throw InvalidQuestionID();
    }
    if (depth_ > 0) --depth_;
}

void ReadFastQuestionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy,
                          FastQuery& query) {
    FastQuestionMaker maker(policy, query);
    ReadFile(file, maker(), 0);
}

void ReadFastQuestionBytes(ConstData document, const SignatureAcceptancePolicy& policy,
                           FastQuery& query) {
    FastQuestionMaker maker(policy, query);
    MessageMaker message(maker());
    LineMaker lines(message);
    lines.Start();
    lines.Receive(document);
    lines.ReceiveEnd();
}
