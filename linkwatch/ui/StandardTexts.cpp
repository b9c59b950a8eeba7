/*
 * Holds the standards' names as Pascal strings, index for index with kStandardTexts, so
 * FindStandard's result fits both tables.
 */
#include <StandardTexts.h>

LStr255 standardStr1[kStandardCount] = {kStandardTexts[0], kStandardTexts[1],  kStandardTexts[2],
                                        kStandardTexts[3], kStandardTexts[4],  kStandardTexts[5],
                                        kStandardTexts[6], kStandardTexts[7],  kStandardTexts[8],
                                        kStandardTexts[9], kStandardTexts[10], kStandardTexts[11]};
