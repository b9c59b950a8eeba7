// A printf-style note alert (alert 130) showing at most 255 characters of the text.
#pragma once

#include <UModalAlerts.h>

DialogItemIndex messageBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
