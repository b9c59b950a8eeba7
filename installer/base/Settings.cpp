/*
 * Locates the running bundle and reads its settings files. getAppDir and getAppVolume give the
 * place from which getIniString opens a file under InstallerFiles, loads it whole and leaves the
 * search to findIniValue. getIniInt and getResString build on that, so a file that cannot be
 * opened raises XMox, while a missing key gives the default.
 */
#include "Settings.h"

#include "XMox.h"

#include <Files.h>
#include <Processes.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The application's own FSSpec, asked of the Process Manager at every call.
FSSpec appSpec() {
    ProcessSerialNumber psn;
    if (GetCurrentProcess(&psn) != noErr)
        throw XMox("Can't get current process");
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    ProcessInfoRec info;
    std::memset(&info, 0, sizeof info);
    info.processInfoLength = sizeof info;
    info.processName = nullptr;
    info.processAppSpec = &spec;
    if (GetProcessInformation(&psn, &info) != noErr)
        throw XMox("Can't get process information");
    return spec;
}

} // namespace

long getAppDir() {
    FSSpec app = appSpec();
    // Named through an item of Contents so that the File Manager climbs out of MacOS.
    static const unsigned char pkgInfo[] = "\x09::PkgInfo";
    FSSpec contents;
    std::memset(&contents, 0, sizeof contents);
    (void)FSMakeFSSpec(app.vRefNum, app.parID, pkgInfo, &contents);
    // FSMakeFSSpec fills in the parent folder even when the named item does not exist, so PkgInfo
    // itself need not be there.
    return contents.parID;
}

short getAppVolume() {
    return appSpec().vRefNum;
}

String getIniString(const char* key, const char* section, const char* def, const char* file) {
    String path(":InstallerFiles:");
    path += file;
    long dir = getAppDir();
    short vol = getAppVolume();
    FSSpec spec;
    if (path.getLength() > 255 || FSMakeFSSpec(vol, dir, path.getPascalStr(), &spec) != noErr)
        throw XMox("Can't open %s", file);
    short ref = 0;
    if (FSpOpenDF(&spec, fsCurPerm, &ref) != noErr)
        throw XMox("Can't open %s", file);

    long eof = 0;
    (void)GetEOF(ref, &eof);
    if (eof < 0)
        eof = 0;
    // The extra byte keeps the buffer non-empty for an empty file, so data() still points at
    // storage.
    std::vector<char> buf(size_t(eof) + 1);
    long count = eof;
    (void)FSRead(ref, &count, buf.data());
    (void)FSClose(ref);
    if (count < 0 || count > eof)
        count = 0;
    if (count > INT_MAX)
        count = INT_MAX;
    return findIniValue(buf.data(), int(count), key, section, def);
}

int getIniInt(const char* key, const char* section, int def) {
    String text;
    // The default travels as text and is scanned back, so a missing key gives def, but a value
    // such as "abc" gives 0.
    text.format("%d", def);
    return scanIniInt(getIniString(key, section, text, "Installer.ini"));
}

String getResString(const char* key) {
    String language = getIniString("Language", "SystemInfo", "", "Installer.ini");
    return getIniString(key, language, "", "Strings.ini");
}

bool isPlainName(const String& name) {
    return !name.isEmpty() && name.getLength() <= 255 && std::strchr(name, ':') == nullptr;
}
