#include "Reboot.h"

bool isOsx() { return false; }

void reboot() {}
