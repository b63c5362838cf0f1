#include "ui/launcher/XKivUI.h"

int main() {
    return XKivUI::Main();
}
