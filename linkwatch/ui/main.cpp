/*
 * Sets up heap and Toolbox, then runs the application object.
 */
#include <CMoxApp.h>

#include <LGrowZone.h>
#include <UEnvironment.h>
#include <UQDGlobals.h>

int main() {
    InitializeHeap(3);
    UQDGlobals::InitializeToolbox();

    LGrowZone growZone(20000);

    CMoxApp app;
    app.Run();
    return 0;
}
