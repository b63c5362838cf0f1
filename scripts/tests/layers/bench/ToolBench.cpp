#include "app/tools/tool/Tool.h"
#include "base/core/text/tests/TextHelper.h"
int main() {
    return Tool() == TwoTexts() ? 0 : 1;
}
