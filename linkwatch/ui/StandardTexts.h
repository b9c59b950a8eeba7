// The modulation-standard texts as the pages set them, at the index of their code in
// standard1.
#pragma once

#include <ModulationStandards.h>

#include <LString.h>

extern LStr255 standardStr1[kStandardCount];
