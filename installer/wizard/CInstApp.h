// The installer's application: class registration, threads, the wizard window and the
// About command.
#pragma once

#include <LApplication.h>

class CInstApp : public LApplication {
public:
    CInstApp();
    ~CInstApp() override;

    Boolean ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, Boolean& outEnabled, Boolean& outUsesMark,
                           UInt16& outMark, Str255 outName) override;

protected:
    void StartUp() override;

public:
    void RegisterClasses();
};
