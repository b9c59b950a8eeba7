// Automation requests are outside input: any line must get an answer, never a crash.
// The window under test is rebuilt when a request has closed it.
#include <Automation.h>
#include <LApplication.h>
#include <LControl.h>
#include <LPanes.h>
#include <LWindow.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

LWindow* MakeWindow() {
    auto* w = new LWindow;
    w->ResizeFrameTo(300, 200, false);
    auto* button = new LPushButton;
    button->SetPaneID(1);
    button->ResizeFrameTo(80, 20, false);
    button->PutInside(w);
    auto* tabs = new LTabsControl;
    tabs->SetPaneID(2);
    tabs->ResizeFrameTo(200, 100, false);
    tabs->PlaceInSuperFrameAt(0, 30, false);
    tabs->SetMaxValue(3);
    tabs->PutInside(w);
    auto* text = new LTextEditView;
    text->SetPaneID(3);
    text->ResizeFrameTo(100, 40, false);
    text->PlaceInSuperFrameAt(0, 140, false);
    text->PutInside(w);
    w->Show();
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LApplication* app = [] {
        setenv("PP_DISPLAY", "headless", 1);
        return new LApplication;
    }();
    (void)app;
    std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find("snapshot") != std::string::npos)
        return 0; // it writes files wherever it is told
    if (LWindow::GetWindowList().empty())
        MakeWindow();
    std::string answer = PP::Automation::HandleRequest(line);
    if (answer.find("\"ok\"") == std::string::npos)
        std::abort();
    return 0;
}
