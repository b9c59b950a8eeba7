// Finder comments, kept in the items' AppleDouble sidecars.
#pragma once

#include <Files.h>
#include <MacTypes.h>

// The comment as a Pascal string (at most 200 characters, as the Finder keeps them).
OSErr DTGetComment(short vRefNum, long dirID, ConstStr255Param name, Str255 comment);
// An empty comment removes it.
OSErr DTSetComment(short vRefNum, long dirID, ConstStr255Param name, ConstStr255Param comment);
// Copies the source's whole comment to the destination; a source without one gives
// afpItemNotFound and leaves the destination's own.
OSErr DTCopyComment(short srcVRefNum, long srcDirID, ConstStr255Param srcName, short dstVRefNum,
                    long dstDirID, ConstStr255Param dstName);
