// Runs the install or the removal from inside a bundle, on a worker thread with a window
// that holds a Next button, as the wizard's progress step does. Prints what the run left:
//   failed=<0|1>  error=<text>  next=<enabled|disabled>  messages=<count>  driver=<name>...
//   engine_probe install|remove|no-next
//   engine_probe install FOLDER gone|file: while the worker yields once FOLDER holds
//     linkwatch.app, another program takes FOLDER away, or puts a file in its place.
#include <COptions.h>
#include <InstallSequence.h>
#include <InstallerIds.h>
#include <Uninstall.h>

#include <LBroadcaster.h>
#include <LControl.h>
#include <LThread.h>
#include <LWindow.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Counts the Next messages.
class NextCounter : public LListener {
public:
    void ListenToMessage(MessageT inMessage, void*) override {
        if (inMessage == InstallerIds::kMsgNext)
            ++count;
    }
    int count = 0;
};

void runInstall(LThread&, void* window) {
    installPackage();
    pressNext(*static_cast<LView*>(window));
}

void runRemoval(LThread&, void* window) {
    sleepWorker(1000);
    (void)uninstall();
    pressNext(*static_cast<LView*>(window));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    new UMainThread;
    Options.programPath = argv[0];

    auto* window = new LWindow;
    window->ResizeFrameTo(300, 200, false);
    auto* next = new LPushButton;
    next->SetPaneID(std::strcmp(argv[1], "no-next") == 0 ? InstallerIds::kPaneCancel
                                                         : InstallerIds::kPaneNext);
    next->ResizeFrameTo(80, 20, false);
    next->PutInside(window);
    next->Disable();
    NextCounter counter;
    next->AddListener(&counter);

    LSimpleThread::ThreadProc proc = std::strcmp(argv[1], "remove") == 0 ? runRemoval : runInstall;
    auto* worker = new LSimpleThread(proc, window);
    worker->Resume();
    bool moved = false;
    while (LThread::IsLiveThread(worker)) {
        SInt32 wait = LThread::NextWakeDelay();
        if (wait > 0)
            usleep(useconds_t(std::min<SInt32>(wait, 20)) * 1000);
        LThread::Yield();
        if (argc == 4 && !moved &&
            std::filesystem::exists(std::string(argv[2]) + "/linkwatch.app")) {
            std::filesystem::remove_all(argv[2]);
            if (std::strcmp(argv[3], "file") == 0)
                std::ofstream(argv[2]) << "not a folder";
            moved = true;
        }
    }

    std::printf("failed=%d\n", Options.failed ? 1 : 0);
    std::printf("error=%s\n", static_cast<const char*>(Options.errorText));
    std::printf("next=%s\n", next->IsEnabled() ? "enabled" : "disabled");
    std::printf("messages=%d\n", counter.count);
    for (const String& name : Options.driverFiles)
        std::printf("driver=%s\n", static_cast<const char*>(name));
    next->RemoveListener(&counter);
    delete window;
    return 0;
}
