// The child end's start-up exchange, its serving loop and its answers.
#include "agent/eval/childworker/Worker.h"

#include "agent/eval/childworker/ErrorHeaders.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace ChildWorker {

namespace {

constexpr WhichProcess cSide = WhichProcess::Child;

using ValueCheck = bool (*)(std::string_view);

bool AnyValue(std::string_view) {
    return true;
}
bool IsBool(std::string_view v) {
    bool b;
    return stringToBool(v, b);
}
bool IsUint32(std::string_view v) {
    std::uint32_t n;
    return stringToUint32(v, n);
}
bool IsChunkSize(std::string_view v) {
    std::uint32_t n;
    return stringToUint32(v, n) && n <= cMaxChunkSize;
}

// One expected attribute of a message: its name, the check of its value and the label that
// reports its presence ("gotSize").
struct AttributeRule {
    std::string_view name;
    ValueCheck check;
    std::string_view label;
};

// The values of a message's two attributes (the last occurrence wins). The first violation (a
// bad value: the value; an unknown attribute: its name; a missing one: "gotA: x gotB: y") is
// returned in `violation`.
struct TwoAttributes {
    std::string first, second;
    std::string violation;
    bool ok() const { return !failed; }
    bool failed = false;
};

TwoAttributes ReadTwoAttributes(const PipeInterface::MsgHeader& header, const AttributeRule& a,
                                const AttributeRule& b) {
    TwoAttributes result;
    bool gotA = false, gotB = false;
    for (const auto& [name, value] : header.attributes()) {
        const bool isA = name == a.name;
        if (!isA && name != b.name) {
            result.violation = name;
            result.failed = true;
            return result;
        }
        if (!(isA ? a : b).check(value)) {
            result.violation = value;
            result.failed = true;
            return result;
        }
        (isA ? result.first : result.second) = value;
        (isA ? gotA : gotB) = true;
    }
    if (!gotA || !gotB) {
        result.failed = true;
        result.violation = std::string(a.label) + ": " + (gotA ? "true" : "false") + " " +
                           std::string(b.label) + ": " + (gotB ? "true" : "false");
    }
    return result;
}

} // namespace

Worker::Worker() = default;
Worker::Worker(RequestHandler& handler) : handler_(&handler) {}
Worker::~Worker() {
    pipe_.close();
}

RequestHandler& Worker::handler() {
    if (!handler_) throw AssertionFailure(cSide, CHILDWORKER_HERE, "no request handler");
    return *handler_;
}

template <class E>
void Worker::reject(const E& error) {
    sendErrorResponse(pipe_, error);
    throw error;
}

void Worker::writeBare(const char* name) {
    pipe_.write(PipeInterface::MsgHeader(name));
}

void Worker::requireName(const PipeInterface::MsgHeader& header, const char* name) const {
    if (header.getName() != name) throw ProtocolError(cSide, CHILDWORKER_HERE, header.getName());
}

void Worker::init(FileDescriptor& input, FileDescriptor& output) {
    pipe_.init(input, output);
    writeBare("initSuccess");
    PipeInterface::MsgHeader header;
    pipe_.read(header, 0);
    requireName(header, "config");
    const auto values = ReadTwoAttributes(header, {"wasIdle", IsBool, "gotWasIdle"},
                                          {"idleTimeout", IsUint32, "gotIdleTimeout"});
    if (!values.ok()) reject(ProtocolError(cSide, CHILDWORKER_HERE, values.violation));
    writeBare("gotConfig");
    stringToUint32(values.second, idleTimeoutMs_);
    stringToBool(values.first, wasIdle_);
}

void Worker::work() {
    handler(); // a worker without a handler cannot serve
    state_ = RequestState::Idle;
    std::uint32_t timeout = wasIdle_ ? 0 : idleTimeoutMs_;
    PipeInterface::MsgHeader header;
    for (;;) {
        try {
            pipe_.read(header, timeout);
        } catch (const Timeout&) {
            gracefulExit();
            return;
        }
        if (header.getName() == "die") {
            gracefulExit();
            return;
        }
        switch (state_) {
        case RequestState::Idle:
            if (header.getName() == "set")
                handleSetting(header);
            else
                handleRequestChunk(header);
            break;
        case RequestState::ReceivingRequest:
            handleRequestChunk(header);
            break;
        case RequestState::RequestReceived:
        case RequestState::SendingResponse:
            handleResponseChunk(header);
            break;
        }
        timeout = state_ == RequestState::Idle ? idleTimeoutMs_ : 0;
    }
}

void Worker::handleRequestChunk(const PipeInterface::MsgHeader& header) {
    requireName(header, "requestMsgChunk");
    const auto values =
        ReadTwoAttributes(header, {"size", IsChunkSize, "gotSize"}, {"last", IsBool, "gotLast"});
    if (!values.ok()) reject(ProtocolError(cSide, CHILDWORKER_HERE, values.violation));
    std::uint32_t size = 0;
    bool last = false;
    stringToUint32(values.first, size);
    stringToBool(values.second, last);
    writeBare(last ? "waitingForLastChunk" : "waitingForChunk");
    chunk_.resize(cMaxChunkSize);
    if (pipe_.doRead(size, chunk_.data(), PipeInterface::BlockBehavior::Wait, 0) != size)
        throw NoMoreData(cSide, CHILDWORKER_HERE);
    guarded([&] { handler().acceptRequestData(chunk_.data(), size, last); });
    writeBare(last ? "gotLastChunk" : "gotChunk");
    state_ = last ? RequestState::RequestReceived : RequestState::ReceivingRequest;
}

void Worker::handleResponseChunk(const PipeInterface::MsgHeader& header) {
    requireName(header, "fetchResponse");
    bool last = false;
    const std::vector<unsigned char>* chunk = nullptr;
    guarded([&] {
        last = handler().fetchResponseData();
        chunk = &handler().peekResponseData();
    });
    PipeInterface::MsgHeader ready("responseReady");
    ready.addAttribute("size", std::to_string(chunk->size()));
    ready.addAttribute("last", last ? "true" : "false");
    pipe_.write(ready);
    if (!chunk->empty()) {
        PipeInterface::MsgHeader request;
        pipe_.read(request, 0);
        requireName(request, "sendResponseChunk");
        pipe_.write(chunk->size(), chunk->data());
    }
    state_ = last ? RequestState::Idle : RequestState::SendingResponse;
}

void Worker::handleSetting(const PipeInterface::MsgHeader& header) {
    const auto values =
        ReadTwoAttributes(header, {"name", AnyValue, "gotName"}, {"value", AnyValue, "gotValue"});
    if (!values.ok()) reject(ProtocolError(cSide, CHILDWORKER_HERE, values.violation));
    if (values.first != "idleTimeout")
        reject(BadChildSettingName(cSide, CHILDWORKER_HERE, values.first));
    std::uint32_t timeout = 0;
    if (!stringToUint32(values.second, timeout))
        reject(BadChildSettingValue(cSide, CHILDWORKER_HERE, values.second));
    idleTimeoutMs_ = timeout;
    writeBare("setOK");
}

void Worker::gracefulExit() {
    guarded([&] { handler().prepareForShutdown(); });
    static constexpr char bye[] = "<bye/>";
    pipe_.write(sizeof bye - 1, bye);
}

void Worker::guarded(const std::function<void()>& call) {
    std::string text;
    try {
        call();
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown exception";
    }
    reject(RequestHandlerThrew(cSide, CHILDWORKER_HERE, text));
}

} // namespace ChildWorker
