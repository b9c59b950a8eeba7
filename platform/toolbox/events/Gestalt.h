// Gestalt: what the system is. Only the system version is known here.
#pragma once

#include <MacTypes.h>

enum : OSType { gestaltSystemVersion = FOUR_CHAR_CODE("sysv") };

enum : OSErr { gestaltUnknownErr = -5550, gestaltUndefSelectorErr = -5551 };

// 'sysv' answers 0x1049 (version 10.4.9, hex digits as decimal ones) unless GESTALT_SYSV
// holds a hexadecimal value (0x optional, either case) or "fail". A value that is neither
// fails too, with a line on standard error. Other selectors are gestaltUndefSelectorErr.
OSErr Gestalt(OSType selector, SInt32* response);
