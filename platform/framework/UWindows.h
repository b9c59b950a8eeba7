// Finding windows.
#pragma once

#include <MacTypes.h>

class LWindow;
typedef LWindow* WindowPtr;

class UWindows {
public:
    // The frontmost window whose title equals inName, or nil.
    static WindowPtr FindNamedWindow(ConstStringPtr inName);
};
