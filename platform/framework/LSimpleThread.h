// LSimpleThread is in LThread.h; the programs include each class's header by name, as on a Mac.
#pragma once
#include <LThread.h>
