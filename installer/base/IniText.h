// The settings-file format over a buffer in memory: lines, sections, keys, values and
// comma-separated lists. No file access here, so every rule can be checked on its own.
#pragma once

#include "String.h"

#include <vector>

// Stores the next line of `buf` (trimmed) in `*line` and moves `*pos` past its line break;
// true, with nothing changed, when no complete line is left.
bool readLineFromBuf(String* line, const char* buf, int size, int* pos);

// The value of `key` in the first section named `section`, or `def`; both names match
// without regard to case.
String findIniValue(const char* buf, int size, const char* key, const char* section,
                    const char* def);

// A decimal integer as "%d" scans it: blanks, an optional sign, digits. No digits give 0;
// values beyond an int stop at its limits.
int scanIniInt(const char* text);

// Appends every non-empty piece of `text` between commas to `list`, untrimmed.
void getStrTokens(std::vector<String>& list, const char* text);
