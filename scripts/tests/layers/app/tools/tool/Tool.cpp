#include "app/tools/tool/Tool.h"

#include "base/core/bytes/Bytes.h"
#include "base/core/text/Text.h"
#include <vector>
int Tool() {
    return Text() + Bytes();
}
