// The File Manager's result code for a POSIX error: the one table that every call built
// on POSIX files answers from.
#pragma once

#include <MacTypes.h>

namespace errnomap {

// noErr for 0; ioErr for an error the table does not name.
OSErr toOSErr(int error);

} // namespace errnomap
