// The status program's application: class registration, threads, and the window.
#pragma once

#include <LApplication.h>

class CMoxApp : public LApplication {
public:
    CMoxApp();
    ~CMoxApp() override;

    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override;

protected:
    void StartUp() override;

public:
    virtual void ShowMoxWindow();
};
