// File utilities on top of the File Manager: folder lookup and deletion, volumes, names
// and the copying of Finder attributes.
#pragma once

#include <Files.h>
#include <MacTypes.h>

// The directory ID of the named folder (or of dirID itself when name is nil or empty);
// for a file, isDirectory is false and theDirID its parent.
OSErr GetDirectoryID(short vRefNum, long dirID, ConstStr255Param name, long* theDirID,
                     Boolean* isDirectory);

// Deletes the named folder (dirID itself when name is nil) with everything in it. Never
// follows a symbolic link and never crosses into another volume.
OSErr DeleteDirectory(short vRefNum, long dirID, ConstStr255Param name);

// The real volume reference number of the volume that holds the place (a name that is an
// absolute path names its volume).
OSErr DetermineVRefNum(ConstStr255Param pathname, short vRefNum, short* realVRefNum);

// Volume information without the name: allocation block size, free and total bytes.
OSErr XGetVolumeInfoNoName(ConstStr255Param pathname, short vRefNum, XVolumeParamPtr pb);

// The name of the folder with that directory ID (the volume's name for its root).
OSErr GetDirName(short vRefNum, long dirID, Str63 name);

// Gives the destination the source's Finder information, extended Finder information and
// creation, modification and backup dates; with copyLockBit, also a set lock.
OSErr CopyFileMgrAttributes(short srcVRefNum, long srcDirID, ConstStr255Param srcName,
                            short dstVRefNum, long dstDirID, ConstStr255Param dstName,
                            Boolean copyLockBit);
