#pragma once
#include "base/core/text/Text.h"
inline int TwoTexts() {
    return 2 * Text();
}
