/*
 * Formats the text, passes it to the alert as the first ParamText string and returns the item
 * chosen.
 */
#include "messageBox.h"

#include <Dialogs.h>
#include <InstallerIds.h>
#include <UModalAlerts.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

DialogItemIndex messageBox(const char* fmt, ...) {
    char work[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(work, sizeof work, fmt, args);
    va_end(args);

    size_t len = std::strlen(work);
    if (len > 255)
        len = 255;
    Str255 text;
    text[0] = UInt8(len);
    std::memcpy(text + 1, work, len);
    // ParamText keeps its strings for later alerts, so the unused three are cleared.
    Str255 empty = {0};
    ParamText(text, empty, empty, empty);
    return NoteAlert(InstallerIds::kAlertMessage, nullptr);
}
