/*
 * Formats the exception's message, cutting it to the 511 characters that fit.
 */
#include "XMox.h"

#include <cstdarg>
#include <cstdio>

XMox::XMox(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
}
