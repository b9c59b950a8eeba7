// Font Manager numbers. Every font maps onto DejaVu Sans (bold: DejaVu Sans Bold).
#pragma once

#include <MacTypes.h>

enum : short { systemFont = 0, applFont = 1, kFontIDGeneva = 3, kFontIDMonaco = 4 };
