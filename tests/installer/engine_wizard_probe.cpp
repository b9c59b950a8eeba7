// Opens the wizard window on its install or remove progress step, with the real worker
// threads, and runs until the worker has moved the wizard on. Prints the step reached and
// what the run recorded:  state=<n>  failed=<0|1>  error=<text>  elapsed=<ms from the
// progress step's start to the step the worker moved the wizard to>
#include <CMainWnd.h>
#include <COptions.h>
#include <CPictPane.h>

#include <LApplication.h>
#include <LThread.h>
#include <UControlRegistry.h>
#include <URegistrar.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
LApplication* gApp = nullptr;
LWindow* gWindow = nullptr;
} // namespace

int main(int argc, char** argv) {
    InstallState start =
        argc > 1 && std::strcmp(argv[1], "remove") == 0 ? stRemoving : stInstalling;
    new UMainThread;
    gApp = new LApplication;
    TRegistrar<CMainWnd>::Register();
    TRegistrar<CPictPane>::Register();
    UControlRegistry::RegisterAMClasses();
    Options.programPath = argv[0];
    Options.state = start;

    auto begin = std::chrono::steady_clock::now();
    gWindow = LWindow::CreateWindow(InstallerIds::kLayoutWizardWindow, gApp);
    if (gWindow == nullptr)
        return 3;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Options.state == start && std::chrono::steady_clock::now() < deadline) {
        LThread::Yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto elapsed = std::chrono::steady_clock::now() - begin;
    // The worker returns after its message; let it end.
    while (LThread::NextWakeDelay() >= 0 && std::chrono::steady_clock::now() < deadline)
        LThread::Yield();

    std::printf("state=%d\n", int(Options.state));
    std::printf("failed=%d\n", Options.failed ? 1 : 0);
    std::printf("error=%s\n", static_cast<const char*>(Options.errorText));
    std::printf("elapsed=%lld\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    // The window and the application stay until the process ends, as in the installer.
    return 0;
}
