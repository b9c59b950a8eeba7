/*
 * Shows the licence and makes Next the user's consent: the button is relabelled, and pressing it
 * leads to stInstalling. The text is read while the panel is being built, after the base class has
 * switched to the licence page, so that the text view can be found.
 */
#include "CInstallLicensePanel.h"

#include "CMainWnd.h"
#include "COptions.h"
#include "Settings.h"
#include "XMox.h"
#include "messageBox.h"

#include <Files.h>
#include <LTextEditView.h>

#include <cstring>
#include <vector>

using namespace InstallerIds;

CInstallLicensePanel::CInstallLicensePanel(CMainWnd& inWnd)
    : CPanel(inWnd, kPageLicence, "INSTALL_LICENSE_TITLE") {
    if (loadLicenseText())
        messageBox("Could not load license.txt");
    setLabel(kPaneLicenceStepText, "INSTALL_LICENSE_STR");
    wnd.setButton(kPaneNext, getResString("ACCEPT"), true);
}

CInstallLicensePanel::~CInstallLicensePanel() {}

int CInstallLicensePanel::getNextState() {
    return stInstalling;
}

bool CInstallLicensePanel::loadLicenseText() {
    LTextEditView* view = dynamic_cast<LTextEditView*>(wnd.FindPaneByID(kPaneLicenceText));
    if (view == nullptr)
        throw XMox("Can't find edit window");

    long dir = getAppDir();
    short vol = getAppVolume();
    // A Pascal string: the length byte 0x1B is 27, for 1 + 14 + 1 + 11 characters, and must change
    // with the path.
    static const unsigned char path[] = "\x1B:InstallerFiles:license.txt";
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    if (FSMakeFSSpec(vol, dir, path, &spec) != noErr)
        return true;
    short ref = 0;
    if (FSpOpenDF(&spec, fsCurPerm, &ref) != noErr)
        return true;

    long eof = 0;
    if (GetEOF(ref, &eof) != noErr || eof < 0)
        eof = 0;
    // The extra byte keeps the buffer from being empty, so data() is usable even for a file of
    // length 0.
    std::vector<char> text(size_t(eof) + 1);
    long count = eof;
    (void)FSRead(ref, &count, text.data());
    (void)FSClose(ref);
    if (count < 0 || count > eof)
        count = 0;

    // CR breaks the view's lines; LF would show as a stray character.
    for (long i = 0; i < count; ++i) {
        // A CR LF pair becomes a CR and a space, so the length stays the same.
        if (text[size_t(i)] == '\n')
            text[size_t(i)] = ' ';
    }
    view->Insert(text.data(), SInt32(count), nullptr, false);
    view->ResizeFrameBy(1, 1, true);
    return false;
}
