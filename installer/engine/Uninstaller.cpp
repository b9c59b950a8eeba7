#include "Uninstaller.h"

#include "SystemFolder.h"

#include <COptions.h>
#include <IniText.h>
#include <MoreFilesExtras.h>
#include <Settings.h>

#include <Aliases.h>
#include <FileCopy.h>
#include <Files.h>
#include <Folders.h>
#include <MacMemory.h>
#include <PrivilegedLaunch.h>
#include <Resources.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

const char kAliasName[] = "ADSL USB Modem";

// The folders of the bundle, by the slot their directory IDs take while it is made.
enum Slot { kProgram, kBundle, kContents, kMacOS, kResources, kNoSlot };

enum Kind { kFolder, kFile, kTree };

struct Step {
    Kind kind;
    Slot in;
    // The uninstaller's name goes before `name` when set.
    bool named;
    const char* name;
    // The source, relative to the running bundle's Contents folder.
    const char* source;
    // The slot of a folder made here.
    Slot makes;
};

const Step kSteps[] = {
    {kFolder, kProgram, true, ".app", nullptr, kBundle},
    {kFolder, kBundle, false, "Contents", nullptr, kContents},
    {kFolder, kContents, false, "MacOS", nullptr, kMacOS},
    {kFolder, kContents, false, "Resources", nullptr, kResources},
    {kFile, kContents, false, "PkgInfo", "PkgInfo", kNoSlot},
    {kFile, kContents, false, "Info.plist", "Info.plist", kNoSlot},
    {kFile, kResources, true, ".rsrc", ":Resources:Installer.rsrc", kNoSlot},
    {kFile, kResources, false, "Uninstall.icns", ":Resources:Uninstall.icns", kNoSlot},
    {kTree, kContents, false, "InstallerFiles", "InstallerFiles", kNoSlot},
    {kFile, kMacOS, true, "", ":MacOS:Installer", kNoSlot},
    // Last, so that only a complete bundle is taken for the uninstaller.
    {kFolder, kContents, false, "IsUninstaller", nullptr, kNoSlot},
};

// The result of one step; a failing folder copy has recorded its own failure.
OSErr runStep(const Step& step, const String& uninstallerName, SInt16 srcVol, long srcDir,
              SInt16 dstVol, long dirs[kNoSlot]) {
    String name;
    if (step.named)
        name = uninstallerName;
    name += step.name;
    // A name cut to fit a Str255 could name some other item.
    if (name.getLength() > 255)
        return bdNamErr;
    long parent = dirs[step.in];
    switch (step.kind) {
    case kFolder: {
        long made = 0;
        OSErr err = DirCreate(dstVol, parent, name.getPascalStr(), &made);
        if (err == noErr && step.makes != kNoSlot)
            dirs[step.makes] = made;
        return err;
    }
    case kFile: {
        String source(step.source);
        return FileCopy(srcVol, srcDir, source.getPascalStr(), dstVol, parent, nullptr,
                        name.getPascalStr(), nullptr, 0, true);
    }
    case kTree:
        return installDirectory(srcVol, srcDir, step.source, dstVol, parent, name) ? OSErr(ioErr)
                                                                                   : OSErr(noErr);
    }
    return paramErr;
}

// Writes the parts one after another from the start of the open file, which then ends
// after them.
bool writeWhole(short ref, const char* const parts[], const long lengths[], int partCount) {
    if (SetFPos(ref, fsFromStart, 0) != noErr)
        return true;
    long written = 0;
    for (int i = 0; i < partCount; ++i) {
        long count = lengths[i];
        if (count == 0)
            continue;
        if (FSWrite(ref, &count, parts[i]) != noErr || count != lengths[i])
            return true;
        written += count;
    }
    return SetEOF(ref, written) != noErr;
}

bool rewriteOpenFile(short ref, const char* key, const char* value) {
    long eof = 0;
    if (GetEOF(ref, &eof) != noErr || eof <= 0 || eof > INT_MAX)
        return true;
    std::vector<char> buf;
    try {
        buf.resize(size_t(eof));
    } catch (const std::bad_alloc&) {
        return true;
    }
    long count = eof;
    OSErr err = FSRead(ref, &count, buf.data());
    // Rewriting from a partial read would cut off the rest of the file.
    if ((err != noErr && err != eofErr) || count != eof)
        return true;

    XmlValueSpan span;
    if (findXmlValue(buf.data(), int(count), key, &span))
        return true;
    String line = xmlValueLine(value);
    const char* parts[] = {buf.data(), line, buf.data() + span.end};
    const long lengths[] = {span.start, line.getLength(), count - span.end};
    if (!writeWhole(ref, parts, lengths, 3))
        return false;
    // Put the old content back rather than leave a half-written file.
    const char* old[] = {buf.data()};
    const long oldLength[] = {count};
    (void)writeWhole(ref, old, oldLength, 1);
    return true;
}

} // namespace

bool installUninstaller(SInt16 srcVol, long srcDir, SInt16 dstVol, long dstDir) {
    String name = getResString("UNINSTALL");
    // Without a name of one item there is no bundle to name.
    OSErr err = isPlainName(name) ? OSErr(noErr) : OSErr(bdNamErr);
    long dirs[kNoSlot] = {dstDir, 0, 0, 0, 0};
    const Step* failed = nullptr;
    if (err == noErr)
        for (const Step& step : kSteps)
            if ((err = runStep(step, name, srcVol, srcDir, dstVol, dirs)) != noErr) {
                failed = &step;
                break;
            }
    if (err != noErr) {
        // A bundle without its marker is no uninstaller, only a half-built one that the
        // removal could not be started from: take away what was made of it. A bundle that
        // was there before (its folder could not be made) is left alone.
        if (failed != nullptr && failed != &kSteps[0]) {
            String bundle(name);
            bundle += kSteps[0].name;
            (void)DeleteDirectory(dstVol, dstDir, bundle.getPascalStr());
        }
        // The folder copy has recorded its own failure.
        if (failed == nullptr || failed->kind != kTree) {
            Options.failed = true;
            Options.errorText.format("Can't make uninstaller (%d)", int(err));
        }
        return true;
    }

    (void)replaceXmlValue(dstVol, dirs[kContents], "Info.plist", "CFBundleName", name);
    (void)replaceXmlValue(dstVol, dirs[kContents], "Info.plist", "CFBundleExecutable", name);
    (void)replaceXmlValue(dstVol, dirs[kContents], "Info.plist", "CFBundleIconFile",
                          "Uninstall.icns");
    return false;
}

bool findXmlValue(const char* buf, int size, const char* key, XmlValueSpan* span) {
    String keyLine("<key>");
    keyLine += key;
    keyLine += "</key>";

    String line;
    int pos = 0;
    do {
        if (readLineFromBuf(&line, buf, size, &pos))
            return true;
    } while (line != keyLine);

    // Blank lines between the key and its value stay; the first other line is the value's.
    int start = pos;
    for (;;) {
        int lineStart = pos;
        if (readLineFromBuf(&line, buf, size, &pos)) {
            *span = {start, start};
            return false;
        }
        if (!line.isEmpty()) {
            int end = pos;
            // A carriage return and line feed end the value line together, so that no
            // stray line feed is left as a blank line after the new one.
            bool loneReturn = buf[end - 1] == '\r' && (end < 2 || buf[end - 2] != '\n');
            if (loneReturn && end < size && buf[end] == '\n')
                ++end;
            *span = {lineStart, end};
            return false;
        }
        start = pos;
    }
}

String xmlValueLine(const char* value) {
    String line("\t<string>");
    char one[2] = {0, 0};
    for (const char* p = value; *p; ++p) {
        switch (*p) {
        case '&':
            line += "&amp;";
            break;
        case '<':
            line += "&lt;";
            break;
        case '>':
            line += "&gt;";
            break;
        default:
            one[0] = *p;
            line += one;
        }
    }
    line += "</string>\n";
    return line;
}

bool replaceXmlValue(SInt16 volume, long directory, const char* fileName, const char* key,
                     const char* value) {
    String name(fileName);
    if (name.getLength() > 255)
        return true;
    FSSpec spec;
    if (FSMakeFSSpec(volume, directory, name.getPascalStr(), &spec) != noErr)
        return true;
    short ref = 0;
    if (FSpOpenDF(&spec, fsCurPerm, &ref) != noErr)
        return true;
    bool failed = rewriteOpenFile(ref, key, value);
    (void)FSClose(ref);
    return failed;
}

bool makeDesktopAliases() {
    // Read for the check that Installer.ini is there; the one alias has a fixed name.
    std::vector<String> aliases;
    getStrTokens(aliases, getIniString("DesktopAliases", "SystemInfo", "", "Installer.ini"));

    short deskVol = 0;
    long deskDir = 0;
    if (FindFolder(kUserDomain, kDesktopFolderType, kDontCreateFolder, &deskVol, &deskDir) != noErr)
        return true;
    SInt16 appsVol = 0;
    long appsDir = 0;
    if (getSystemFolder(&appsVol, &appsDir, kApplicationsFolderType))
        return true;

    Str255 name;
    name[0] = UInt8(sizeof kAliasName - 1);
    std::memcpy(name + 1, kAliasName, sizeof kAliasName - 1);
    FSSpec target, aliasFile;
    (void)FSMakeFSSpec(appsVol, appsDir, name, &target);
    (void)FSMakeFSSpec(deskVol, deskDir, name, &aliasFile);

    AliasHandle alias = nullptr;
    if (NewAlias(nullptr, &target, &alias) != noErr || alias == nullptr)
        return true;

    CInfoPBRec pb;
    std::memset(&pb, 0, sizeof pb);
    Str255 pbName;
    std::memcpy(pbName, name, sizeof name);
    pb.hFileInfo.ioNamePtr = pbName;
    pb.hFileInfo.ioVRefNum = appsVol;
    pb.hFileInfo.ioDirID = appsDir;
    pb.hFileInfo.ioFDirIndex = 0;
    if (PBGetCatInfoSync(&pb) != noErr) {
        DisposeHandle(Handle(alias));
        return true;
    }

    FInfo& info = pb.hFileInfo.ioFlFndrInfo;
    // A folder's first two words are its window's rectangle: give its alias the Finder's
    // folder-alias type instead.
    if (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) {
        info.fdType = FOUR_CHAR_CODE("fdrp");
        info.fdCreator = FOUR_CHAR_CODE("MACS");
    }
    // Root writes into the user's Desktop as that user: the alias and what is stored with it
    // are then the user's, and nothing lands where the user could not write.
    security::ActAsInvokingUser asUser;
    if (!asUser.ok()) {
        DisposeHandle(Handle(alias));
        return true;
    }
    FSpCreateResFile(&aliasFile, info.fdCreator, info.fdType, smSystemScript);
    if (ResError() != noErr) {
        DisposeHandle(Handle(alias));
        return true;
    }
    SInt16 resFile = FSpOpenResFile(&aliasFile, fsRdWrPerm);
    if (ResError() != noErr) {
        DisposeHandle(Handle(alias));
        return true;
    }
    AddResource(Handle(alias), FOUR_CHAR_CODE("alis"), 0, name);
    // The resource file owns the record only once it has taken it.
    if (ResError() != noErr)
        DisposeHandle(Handle(alias));
    CloseResFile(resFile);

    pb.hFileInfo.ioNamePtr = pbName;
    std::memcpy(pbName, name, sizeof name);
    pb.hFileInfo.ioVRefNum = deskVol;
    pb.hFileInfo.ioDirID = deskDir;
    pb.hFileInfo.ioFDirIndex = 0;
    info.fdFlags |= kIsAlias;
    // The alias carries no icon of its own, so the Finder shows the target's.
    info.fdFlags &= UInt16(~kHasCustomIcon);
    if (info.fdType == FOUR_CHAR_CODE("APPL"))
        info.fdType = FOUR_CHAR_CODE("adrp");
    (void)PBSetCatInfoSync(&pb);
    return false;
}
