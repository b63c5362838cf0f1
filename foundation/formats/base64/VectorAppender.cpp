// Collecting a byte stream at the end of a vector.
#include "foundation/formats/base64/VectorAppender.h"

void VectorAppender::Receive(ConstData bytes) {
    target_.insert(target_.end(), bytes.begin(), bytes.end());
}
