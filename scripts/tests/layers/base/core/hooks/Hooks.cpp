#include "app/tools/tool/Tool.h"
int Hook() {
    return Tool();
}
