// What the environment offers, and the set-up calls that programs make first.
#pragma once

#include <MacTypes.h>

enum : UInt32 { env_HasAppearance = 0x1000, env_HasThreadManager = 0x0200 };

class UEnvironment {
public:
    static Boolean HasFeature(UInt32 inFeature);
};

// Accepted and done: there is one heap and no master pointer blocks to make.
void InitializeHeap(SInt16 inMoreMasters);
OSStatus RegisterAppearanceClient();

class UQDGlobals {
public:
    // Opens the application's resource file and starts the automation server.
    static void InitializeToolbox();
};

// The low-memory reserve: memory does not run out here, so it only keeps its size.
class LGrowZone {
public:
    explicit LGrowZone(Size inReserveSize) : mReserveSize(inReserveSize) {}
    virtual ~LGrowZone() = default;
    Size GetReserveSize() const { return mReserveSize; }

private:
    Size mReserveSize;
};
