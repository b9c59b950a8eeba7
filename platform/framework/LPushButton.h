// LPushButton is in LControl.h; the programs include each class's header by name, as on a Mac.
#pragma once
#include <LControl.h>
