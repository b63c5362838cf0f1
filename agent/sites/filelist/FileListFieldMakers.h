// The field readers of a site file list: FileListHeaderSetMaker reads the list's header fields
// into a FileListHeaderSet; FileListEntryMaker reads the fields of one entry part and hands the
// finished STDFileItem on; FileListPartMaker reads an entry part's own header block and passes a
// text/plain part's body to the entry maker. Field names are looked up, in lower case, in
// static sorted tables; unknown fields are ignored. Values longer than a field's capacity are
// cut without error; an invalid number leaves its field as it was.
#pragma once

#include "agent/crypto/envelopes/headertext/HeaderTranscoder.h"
#include "agent/crypto/envelopes/headertext/TextHeaderDecoder.h"
#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/FileListReceiver.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/bytes/DataFilter.h"
#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/formats/url/HexDecoder.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/UTextReceiver.h"
#include "foundation/text/versions/ManyVersionMaker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InspectorTranscodeContext;

// Passes a field's bytes through a filter into a text, keeping at most `capacity` bytes of the
// output; the rest is filtered (so its errors still count) and dropped.
class CappedFieldFiller : public DataReceiver {
public:
    DataReceiver& operator()(std::string& target, std::size_t capacity,
                             DataFilter& filter = DataFilter::copy);

    void Start() override { target_->clear(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    void Keep(ConstData bytes);

    std::string* target_ = nullptr;
    std::size_t capacity_ = 0;
    DataFilter* filter_ = &DataFilter::copy;
};

// Collects a UTF-8 text stream into a string.
class UTF8TextCollector : public UTextReceiver<UTF8> {
public:
    UTextReceiver<UTF8>& operator()(CopiedUString<UTF8>& target) {
        target_ = &target;
        return *this;
    }
    void Start(const UTF8&) override { text_.clear(); }
    void Receive(ConstArrayOf<std::uint8_t> units) override;
    void ReceiveEnd() override;

private:
    CopiedUString<UTF8>* target_ = nullptr;
    std::string text_;
};

class FileListHeaderReceiver {
public:
    virtual ~FileListHeaderReceiver() = default;
    virtual void Reset() = 0;
    // The receiver of the value of the (lower-case) field `name`.
    virtual DataReceiver& StartField(std::uint64_t position, ConstData name) = 0;
};

class FileListHeaderSetMaker : public FileListHeaderReceiver {
public:
    FileListHeaderSetMaker();
    FileListHeaderSetMaker(const FileListHeaderSetMaker&) = delete;
    FileListHeaderSetMaker& operator=(const FileListHeaderSetMaker&) = delete;

    FileListHeaderReceiver& operator()(FileListHeaderSet& target) {
        target_ = &target;
        return *this;
    }
    // Clears the target.
    void Reset() override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;

private:
    DataReceiver& Text(CopiedUString<UTF8>& target);

    FileListHeaderSet* target_ = nullptr;
    IntegerMaker integer_;
    Uint64Maker uint64_;
    CappedFieldFiller filler_;
    ManyVersionMaker version_;
    UTF8TextCollector collector_;
    HeaderTranscoder<UTF8> transcoder_;
    TextHeaderDecoder decoder_;
};

class FileListEntryMaker : public MessageReceiver {
public:
    FileListEntryMaker();
    FileListEntryMaker(const FileListEntryMaker&) = delete;
    FileListEntryMaker& operator=(const FileListEntryMaker&) = delete;

    // Binds the receiver of the entries; returns the line receiver that takes an entry's lines.
    LineReceiver& operator()(FileListEntryReceiver& receiver);
    // May be null: names and URLs are then always converted from the content exchange set.
    void SetTranscodeContext(const InspectorTranscodeContext* context) { context_ = context; }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // Adds a finished "hashinfo" or "agent-hashinfo" value to its hash list.
    void EndField(std::uint64_t position) override;
    // Text after a blank line in an entry is ignored.
    LineReceiver& StartBody(std::uint64_t position) override;
    // Builds the entry and hands it on; one without URL, type, name or time is dropped.
    void ReceiveEnd(std::uint64_t position) override;

private:
    URL EntryURL() const;
    AutoUString<UTF8> EntryName() const;

    FileListEntryReceiver* receiver_ = nullptr;
    std::string utf8url_, utf8name_, url_, name_, modified_, sha1_, type_;
    std::uint64_t size_ = 0;
    ManyVersion creation_;
    ManyVersion modification_;
    std::string haurlname_;
    std::uint64_t agentSize_ = 0;
    std::string agentSha1_, agentTransform_, encrypted_;
    std::string hashInfo_, agentHashInfo_;
    HexDecoder hex_;
    Base64Decoder base64_;
    CappedFieldFiller filler_;
    MessageMaker message_;
    Uint64Maker uint64_;
    ManyVersionMaker version_;
    StringReceiver string_;
    const InspectorTranscodeContext* context_ = nullptr;
    std::vector<OpenSSLHashValue> hashes_;
    std::vector<OpenSSLHashValue> storedHashes_;
};

class FileListPartMaker : public MessageReceiver {
public:
    MessageReceiver& operator()(LineReceiver& entryLines) {
        entryLines_ = &entryLines;
        return *this;
    }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    // optional: everything the message carries was handed on as it came, so its end has nothing
    // left to finish
    void ReceiveEnd(std::uint64_t) override {}

private:
    LineReceiver* entryLines_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
};

// Adds the hash that a "hashinfo" value names (algorithm "," hexadecimal digest, blanks around
// the pieces allowed) to `hashes`, unless one of its algorithm is there already. Throws
// BadHashInfo unless the value gives exactly two non-empty pieces, and the hash value's and the
// hexadecimal decoder's errors; an algorithm the crypto library does not name is left out.
void AddHashInfo(ConstData value, std::vector<OpenSSLHashValue>& hashes);
