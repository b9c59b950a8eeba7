// File Manager: volumes, directory IDs, FSSpecs, forks and catalog information on
// top of the host file system. Names cross this API as MacRoman Pascal strings; resource
// forks, Finder information, comments and creation dates live in AppleDouble sidecars
// ("._name") beside each item. See README.md for what is and is not implemented.
#pragma once

#include <MacTypes.h>

// Result codes of the File Manager (memFullErr lives with the Memory Manager).
enum : OSErr {
    unimpErr = -4,
    dirFulErr = -33,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    posErr = -40,
    tmfoErr = -42,
    fnfErr = -43,
    wPrErr = -44,
    fLckdErr = -45,
    vLckdErr = -46,
    fBsyErr = -47,
    dupFNErr = -48,
    opWrErr = -49,
    paramErr = -50,
    rfNumErr = -51,
    permErr = -54,
    wrPermErr = -61,
    dirNFErr = -120,
    notAFileErr = -1302,
    afpAccessDenied = -5000,
    afpItemNotFound = -5012,
};

// Root IDs of every volume.
enum : SInt32 { fsRtParID = 1, fsRtDirID = 2 };

// Open permissions.
enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
    fsRdWrShPerm = 4,
};

// Positioning modes of SetFPos.
enum : SInt16 { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

// ioFlAttrib bits.
enum : UInt8 {
    kioFlAttribLockedMask = 0x01,
    kioFlAttribResOpenMask = 0x04,
    kioFlAttribDataOpenMask = 0x08,
    kioFlAttribDirMask = 0x10,
    kioFlAttribFileOpenMask = 0x80,
};

// Finder flags (fdFlags / frFlags).
enum : UInt16 {
    kIsOnDesk = 0x0001,
    kColor = 0x000E,
    kIsShared = 0x0040,
    kHasBeenInited = 0x0100,
    kHasCustomIcon = 0x0400,
    kIsStationery = 0x0800,
    kNameLocked = 0x1000,
    kHasBundle = 0x2000,
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000,
};

struct FInfo {
    OSType fdType;
    OSType fdCreator;
    UInt16 fdFlags;
    Point fdLocation;
    SInt16 fdFldr;
};

struct FXInfo {
    SInt16 fdIconID;
    SInt16 fdReserved[3];
    SInt8 fdScript;
    SInt8 fdXFlags;
    SInt16 fdComment;
    SInt32 fdPutAway;
};

struct DInfo {
    Rect frRect;
    UInt16 frFlags;
    Point frLocation;
    SInt16 frView;
};

struct DXInfo {
    Point frScroll;
    SInt32 frOpenChain;
    SInt8 frScript;
    SInt8 frXFlags;
    SInt16 frComment;
    SInt32 frPutAway;
};

// An FSSpec: volume, parent directory and a name of at most 63
// characters (longer names arrive shortened, see README.md).
struct FSSpec {
    SInt16 vRefNum;
    SInt32 parID;
    Str63 name;
};
typedef FSSpec* FSSpecPtr;

// An opaque reference to an existing item.
struct FSRef {
    UInt8 hidden[80];
};
typedef FSRef* FSRefPtr;

// Catalog parameter blocks. The two views share their fields at the same offsets, as on a
// Mac: ioDirID is ioDrDirID, ioFlParID is ioDrParID, and the dates coincide.
#define FILES_PB_HEADER                                                                            \
    void* qLink;                                                                                   \
    SInt16 qType;                                                                                  \
    SInt16 ioTrap;                                                                                 \
    Ptr ioCmdAddr;                                                                                 \
    void* ioCompletion;                                                                            \
    OSErr ioResult;                                                                                \
    StringPtr ioNamePtr;                                                                           \
    SInt16 ioVRefNum;                                                                              \
    SInt16 ioFRefNum;                                                                              \
    SInt8 ioFVersNum;                                                                              \
    SInt8 filler1;                                                                                 \
    SInt16 ioFDirIndex;                                                                            \
    SInt8 ioFlAttrib;                                                                              \
    SInt8 ioACUser

struct HFileInfo {
    FILES_PB_HEADER;
    FInfo ioFlFndrInfo;
    SInt32 ioDirID; // in: the folder; out: the file's own ID
    UInt16 ioFlStBlk;
    UInt32 ioFlLgLen;
    UInt32 ioFlPyLen;
    UInt16 ioFlRStBlk;
    UInt32 ioFlRLgLen;
    UInt32 ioFlRPyLen;
    UInt32 ioFlCrDat;
    UInt32 ioFlMdDat;
    UInt32 ioFlBkDat;
    FXInfo ioFlXFndrInfo;
    SInt32 ioFlParID;
    SInt32 ioFlClpSiz;
};

struct DirInfo {
    FILES_PB_HEADER;
    alignas(4) DInfo ioDrUsrWds;
    SInt32 ioDrDirID; // in: the folder; out: the folder's own ID
    UInt16 ioDrNmFls;
    SInt16 filler3[11];
    UInt32 ioDrCrDat;
    UInt32 ioDrMdDat;
    UInt32 ioDrBkDat;
    DXInfo ioDrFndrInfo;
    SInt32 ioDrParID;
};
#undef FILES_PB_HEADER

union CInfoPBRec {
    HFileInfo hFileInfo;
    DirInfo dirInfo;
};
typedef CInfoPBRec* CInfoPBPtr;

// Volume information (PBXGetVolInfoSync).
struct XVolumeParam {
    void* qLink;
    SInt16 qType;
    SInt16 ioTrap;
    Ptr ioCmdAddr;
    void* ioCompletion;
    OSErr ioResult;
    StringPtr ioNamePtr; // out, when not nil: the volume name (at most 27 characters)
    SInt16 ioVRefNum;
    UInt32 ioXVersion;
    SInt16 ioVolIndex; // > 0: the n-th volume; 0: by ioVRefNum
    UInt32 ioVCrDate;
    UInt32 ioVLsMod;
    SInt16 ioVAtrb;
    UInt16 ioVNmFls;
    UInt16 ioVBitMap;
    UInt16 ioAllocPtr;
    UInt16 ioVNmAlBlks;
    UInt32 ioVAlBlkSiz;
    UInt32 ioVClpSiz;
    UInt16 ioAlBlSt;
    UInt32 ioVNxtCNID;
    UInt16 ioVFrBlk;
    UInt16 ioVSigWord;
    SInt16 ioVDrvInfo;
    SInt16 ioVDRefNum;
    SInt16 ioVFSID;
    UInt32 ioVBkUp;
    SInt16 ioVSeqNum;
    UInt32 ioVWrCnt;
    UInt32 ioVFilCnt;
    UInt32 ioVDirCnt;
    SInt32 ioVFndrInfo[8];
    UInt64 ioVTotalBytes;
    UInt64 ioVFreeBytes;
};
typedef XVolumeParam* XVolumeParamPtr;

// FSRef catalog information.
typedef UInt32 FSCatalogInfoBitmap;
enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0,
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
};

enum : UInt16 { kFSNodeLockedMask = 0x0001, kFSNodeIsDirectoryMask = 0x0010 };

struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds; // seconds since 1904-01-01 00:00 UTC
    UInt16 fraction;
};

// How FSCatalogInfo.permissions reads: permissions[0] the owner's user ID,
// permissions[1] the group ID, the low 16 bits of permissions[2] the POSIX mode.
struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt16 mode;
    UInt8 userAccess;
    UInt8 reserved1;
    UInt32 reserved2;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    SInt16 volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UInt8 sharingFlags;
    UInt8 userPrivileges;
    UInt8 reserved1;
    UInt8 reserved2;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;
    UInt32 permissions[4];
    UInt8 finderInfo[16];
    UInt8 extFinderInfo[16];
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;
    UInt64 rsrcPhysicalSize;
    UInt32 valence;
    UInt32 textEncodingHint;
};

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// FSMakeFSSpec. A name that starts with a colon is a partial path relative to dirID
// (each further colon at its start, or "::" inside it, goes up one folder); a name with
// a colon inside and none at the start is an absolute path that starts with a volume
// name. fnfErr means the folder exists and the FSSpec is filled, but the item does not.
OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec);

// Data forks. The item must be a file; fsCurPerm opens for reading and writing when the
// file allows it, else for reading. Writing never goes through a symbolic link.
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum);
OSErr HOpenDF(short vRefNum, long dirID, ConstStr255Param fileName, SInt8 permission,
              short* refNum);
OSErr FSClose(short refNum);
OSErr FSRead(short refNum, long* count, void* buffPtr);
OSErr FSWrite(short refNum, long* count, const void* buffPtr);
OSErr GetEOF(short refNum, long* logEOF);
OSErr SetEOF(short refNum, long logEOF);
OSErr GetFPos(short refNum, long* filePos);
OSErr SetFPos(short refNum, short posMode, long posOff);

// Creation and deletion. New files are created exclusively; existing names give dupFNErr.
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
OSErr HCreate(short vRefNum, long dirID, ConstStr255Param fileName, OSType creator,
              OSType fileType);
OSErr FSpDirCreate(const FSSpec* spec, ScriptCode scriptTag, long* createdDirID);
OSErr DirCreate(short vRefNum, long parentDirID, ConstStr255Param directoryName,
                long* createdDirID);
// Deletes a file or an empty folder, with its sidecar. fBsyErr for a folder with items.
OSErr HDelete(short vRefNum, long dirID, ConstStr255Param fileName);
OSErr FSpDelete(const FSSpec* spec);

// Finder information and the lock.
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo);
OSErr HSetFLock(short vRefNum, long dirID, ConstStr255Param fileName);
OSErr HRstFLock(short vRefNum, long dirID, ConstStr255Param fileName);

// Catalog information. ioFDirIndex > 0: the n-th item (from 1) of folder ioDrDirID, its
// name stored into ioNamePtr (at most 64 bytes); 0: the item named by ioNamePtr (a name
// or partial path; nil or empty means the folder itself); < 0: the folder ioDrDirID.
// fnfErr past the last item.
OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock);
// Writes Finder information, extended Finder information and the three dates of the
// item named by ioNamePtr in ioDirID.
OSErr PBSetCatInfoSync(CInfoPBPtr paramBlock);

// References.
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
// Only kFSCatInfoPermissions can be written (mode, and owner as far as allowed).
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       const FSCatalogInfo* catalogInfo);
// The item's POSIX path, NUL-terminated; paramErr when it does not fit maxPathSize bytes.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);

// Volumes.
OSErr FlushVol(ConstStr63Param volName, short vRefNum);
OSErr PBXGetVolInfoSync(XVolumeParamPtr paramBlock);
// The default volume: that of the current working directory.
OSErr HGetVol(StringPtr volName, short* vRefNum, long* dirID);
