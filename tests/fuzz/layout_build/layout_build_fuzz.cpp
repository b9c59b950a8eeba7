// Builds panes from arbitrary layout bytes: every failure must be the framework's
// exception, and whatever was built must be deleted cleanly.
#include <LException.h>
#include <LView.h>
#include <LWindow.h>
#include <UControlRegistry.h>
#include <UReanimator.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        setenv("PP_DISPLAY", "headless", 1);
        UControlRegistry::RegisterAMClasses();
        return true;
    }();
    (void)ready;
    LView host;
    try {
        LayoutNode node = UReanimator::ParseLayout(data, size, 1);
        bool window = node.classID == FOUR_CHAR_CODE("wind");
        LPane* pane = UReanimator::BuildTree(node, 1, window ? nullptr : &host, nullptr, window);
        std::shared_ptr<bool> alive = pane->AliveToken();
        try {
            pane->FinishCreate();
        } catch (const LException&) {
        }
        if (*alive)
            delete pane;
    } catch (const LException&) {
    }
    return 0;
}
