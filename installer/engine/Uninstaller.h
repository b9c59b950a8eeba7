// The uninstaller bundle written into the program folder, and the desktop alias to the
// installed applications. Each returns true on failure.
#pragma once

#include <String.h>

#include <MacTypes.h>

// Assembles the uninstaller bundle in the program folder (`dstVol`, `dstDir`) from the
// running bundle's Contents folder (`srcVol`, `srcDir`). The first failing step ends it;
// what was made before stays.
bool installUninstaller(SInt16 srcVol, long srcDir, SInt16 dstVol, long dstDir);

// Replaces the line after the first "<key>key</key>" line of a property list with
// "\t<string>value</string>\n". The file is left as it was when this fails.
bool replaceXmlValue(SInt16 volume, long directory, const char* fileName, const char* key,
                     const char* value);

// Puts an alias file on the user's Desktop to the installed item in the Applications folder.
bool makeDesktopAliases();

// The bytes [start, end) of a property-list text that the new value line of `key` takes the
// place of; start == end inserts it. True when no line of the text is that key's line.
struct XmlValueSpan {
    int start;
    int end;
};
bool findXmlValue(const char* buf, int size, const char* key, XmlValueSpan* span);

// "\t<string>value</string>\n", with the characters that XML gives a meaning escaped.
String xmlValueLine(const char* value);
