#include "base/core/text/Text.h"
int Text() {
    return Bytes() + 1;
}
