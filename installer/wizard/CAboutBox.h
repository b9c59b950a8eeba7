// The About window: the package's caption, version, description and copyright.
#pragma once

#include <InstallerIds.h>
#include <LWindow.h>

class LStream;

class CAboutBox : public LWindow {
public:
    enum { class_ID = InstallerIds::kClassAboutWindow };

    explicit CAboutBox(LStream* inStream);
    ~CAboutBox() override;

protected:
    void FinishCreateSelf() override;

public:
    void setLabel(int paneID, const char* text);
};
