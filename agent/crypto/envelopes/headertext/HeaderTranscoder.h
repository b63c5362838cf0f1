// HeaderTranscoder<UTF8>: the MulticharsetTextReceiver that turns the runs of a decoded header
// value into one UTF-8 text. Each run is converted from its named character set ("utf-8",
// "iso-8859-1" or "us-ascii"; plain text is in the default set, "iso-8859-1" unless another is
// given) and its text is appended to the target, which sees one Start and one ReceiveEnd per
// value. A run in any other set raises EncodingUnknownToSimpleIANATranscoder; bytes that are
// invalid in their set raise the transcoder's error.
#pragma once

#include "agent/crypto/envelopes/headertext/MulticharsetTextReceiver.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/UTextReceiver.h"
#include "foundation/text/transcoding/SimpleIANATranscoder.h"

template <class E>
class HeaderTranscoder;

template <>
class HeaderTranscoder<UTF8> : public MulticharsetTextReceiver {
public:
    // `target` must outlive the transcoder.
    explicit HeaderTranscoder(UTextReceiver<UTF8>& target,
                              const char* defaultCharset = "iso-8859-1");
    HeaderTranscoder(const HeaderTranscoder&) = delete;
    HeaderTranscoder& operator=(const HeaderTranscoder&) = delete;

    void Start() override;
    DataReceiver& UseDefaultCharacterSet() override;
    // A name longer than a character-set name can be is unknown.
    DataReceiver& UseCharacterSet(ConstData charset) override;
    void ReceiveEnd() override;

private:
    // Passes the text of every run to the target and keeps the runs' frames from it.
    class RunJoiner : public UTextReceiver<UTF8> {
    public:
        explicit RunJoiner(UTextReceiver<UTF8>& target) : target_(&target) {}
        void Receive(ConstArrayOf<std::uint8_t> units) override { target_->Receive(units); }

    private:
        UTextReceiver<UTF8>* target_;
    };

    // One run: bytes in the chosen set, converted as they come.
    class Run : public DataReceiver {
    public:
        explicit Run(UTextReceiver<UTF8>& joiner) : transcoder_(joiner) {}
        DataReceiver& operator()(const IANANamedTextEncoding& charset) {
            charset_ = charset;
            return *this;
        }
        void Start() override { transcoder_.Start(charset_); }
        void Receive(ConstData bytes) override {
            transcoder_.Receive(ConstArrayOf<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        void ReceiveEnd() override { transcoder_.ReceiveEnd(); }
        using DataReceiver::Receive;

    private:
        IANANamedTextEncoding charset_;
        SimpleIANATranscoder<UTF8> transcoder_;
    };

    UTextReceiver<UTF8>* target_;
    IANANamedTextEncoding defaultCharset_;
    RunJoiner joiner_;
    Run run_;
};
