// The installer's own bundle and its two settings files, Installer.ini and Strings.ini in
// Contents:InstallerFiles. Every lookup reads its file afresh; nothing is cached.
#pragma once

#include "IniText.h"
#include "String.h"

#include <MacTypes.h>

// Directory ID of the running bundle's Contents folder.
long getAppDir();
// Volume that holds the running application.
short getAppVolume();

String getIniString(const char* key, const char* section, const char* def, const char* file);
int getIniInt(const char* key, const char* section, int def);
// The text of `key` in the language that Installer.ini names; empty when there is none.
String getResString(const char* key);
// True when a name from the settings names one item of a folder: a colon would make it a
// path that reaches outside (even "::" names the folder's parent), and a name longer than
// 255 bytes would be cut to some other one.
bool isPlainName(const String& name);
