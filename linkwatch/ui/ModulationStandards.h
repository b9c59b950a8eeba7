// The driver's modulation-standard codes and the texts the pages show for them.
#pragma once

#include <MacTypes.h>

enum : SInt16 { kStandardCount = 12 };

extern const UInt16 standard1[kStandardCount];
// The literal texts, at the same index as their code.
extern const char* const kStandardTexts[kStandardCount];

// Index of the first entry whose code equals `code`, or -1 when none does.
SInt16 FindStandard(UInt16 code);
