#include "base/core/bytes/Bytes.h"
int Bytes() {
    return 1;
}
