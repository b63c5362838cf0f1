// BoundedCopy: a DataReceiver that copies a field value into a text of fixed capacity, as is or
// lowercased (ASCII); Start empties the text, further bytes past the capacity are dropped without
// notice.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <cstddef>
#include <string>

class BoundedCopy : public DataReceiver {
public:
    enum class Case { keep, lower };

    // Binds the target text; returns the copy.
    DataReceiver& operator()(std::string& target, std::size_t capacity, Case letters = Case::keep);

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    std::string* target_ = nullptr;
    std::size_t capacity_ = 0;
    Case letters_ = Case::keep;
};
