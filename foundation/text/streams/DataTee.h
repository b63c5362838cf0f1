// DataTee<N>: a DataReceiver that hands every stream to N receivers: Start, each Receive and
// ReceiveEnd go to the first receiver, then to the second, and so on, unchanged. DataTee2 is the
// two-way tee that report writing uses to keep a plain copy beside the file it writes.
#pragma once

#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <array>
#include <cstddef>

template <std::size_t N>
class DataTee : public DataReceiver {
    static_assert(N > 0, "a tee needs a receiver");

public:
    DataTee() = default;
    DataTee(const DataTee&) = delete;
    DataTee& operator=(const DataTee&) = delete;

    // Binds the receivers (not owned; they must outlive their use) in the order they are fed.
    template <typename... Receivers>
    DataTee& operator()(Receivers&... receivers) {
        static_assert(sizeof...(Receivers) == N, "one receiver per output");
        outputs_ = {&receivers...};
        return *this;
    }

    void Start() override {
        for (DataReceiver* output : Outputs())
            output->Start();
    }
    void Receive(ConstData bytes) override {
        for (DataReceiver* output : Outputs())
            output->Receive(bytes);
    }
    void ReceiveEnd() override {
        for (DataReceiver* output : Outputs())
            output->ReceiveEnd();
    }
    using DataReceiver::Receive;

private:
    // StreamTargetNotSet before the receivers are bound.
    const std::array<DataReceiver*, N>& Outputs() const {
        if (outputs_[0] == nullptr) throw StreamTargetNotSet();
        return outputs_;
    }

    std::array<DataReceiver*, N> outputs_{};
};

using DataTee2 = DataTee<2>;
