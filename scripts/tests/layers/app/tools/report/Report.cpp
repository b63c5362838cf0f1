#include "base/core/bytes/Bytes.h"
#include "base/core/text/Text.h"
int Report() {
    return Text() + Bytes();
}
