// FastQuestionMaker: reads the signed document of a fast query into a FastQuery. The document
// nests three MIME levels: a multipart/signed whole, whose signed content is a multipart/digest
// carrying the query's fields in its header, whose parts each carry one question
// (application/x-Tarnel-RiDezevi-Property-Reference). A level of another type is refused with
// InvalidQuestionFormat. At the end of the document the signers are authorised under the policy
// (the signature failure wins), then the document's "query-id" must equal the announced id
// written in decimal without leading zeros (InvalidQuestionID). Fields already read stay in the
// query when reading fails.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/eval/fastquery/FastQuery.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataTee.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstdint>
#include <string>

class FastQuestionMaker : public MessageReceiver {
public:
    // The raw Content-Type value of the document kept for the signed-message reader.
    static constexpr std::size_t contentTypeCapacity = 512;

    // `query`'s id must be set; both must outlive the maker.
    FastQuestionMaker(const SignatureAcceptancePolicy& policy, FastQuery& query);
    FastQuestionMaker(const FastQuestionMaker&) = delete;
    FastQuestionMaker& operator=(const FastQuestionMaker&) = delete;

    // Resets the nesting and forgets a signed-message reader in progress; returns the maker as
    // the receiver to feed from a message reader.
    MessageReceiver& operator()();

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    DataReceiver& Target(std::string& text);

    const SignatureAcceptancePolicy& policy_;
    FastQuery& query_;
    int depth_ = 0;
    std::string queryIdText_;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker contentTypeField_;
    std::string contentTypeText_;
    BoundedCopy contentTypeCopy_;
    DataTee2 contentTypeTee_;
    StringReceiver field_;
    SignatureSet signatures_;
    SignedMessageMaker signedMaker_;
    MessageReceiver* signed_ = nullptr;
    MessageMaker contentMessage_;
    MultipartSplitter digestSplitter_;
    MessageMaker partMessage_;
    LineFlattener questionLines_;
    StringReceiver question_;
};

// Reads `file` into `query` (whose id is set) under `policy`; every failure is thrown.
void ReadFastQuestionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy,
                          FastQuery& query);
// The same over the document's bytes.
void ReadFastQuestionBytes(ConstData document, const SignatureAcceptancePolicy& policy,
                           FastQuery& query);
