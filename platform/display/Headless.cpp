/*
 * Provides a display without a screen: windows discard what they are given, and waiting is a plain
 * poll on the caller's descriptors. No input ever comes from it, so a caller learns of a ready
 * descriptor by wait returning early and then checking for itself.
 */
#include "Display.h"

#include <poll.h>

#include <cerrno>

namespace display {
namespace {

class HeadlessWindow final : public Window {
public:
    void setTitle(const std::string&) override {}
    void setSize(int, int) override {}
    void setVisible(bool) override {}
    void present(const uint32_t*, int, int, size_t, const Rect&) override {}
};

class HeadlessBackend final : public Backend {
public:
    const char* name() const override { return "headless"; }
    std::unique_ptr<Window> createWindow(const std::string&, int, int) override {
        return std::make_unique<HeadlessWindow>();
    }
    std::vector<InputEvent> wait(int timeoutMs, std::span<const int> fds,
                                 std::span<const int> writeFds) override {
        std::vector<pollfd> p;
        p.reserve(fds.size() + writeFds.size());
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        for (int fd : writeFds)
            p.push_back({fd, POLLOUT, 0});
        // A signal does not end the wait, as poll is started again. With no descriptors poll
        // simply sleeps for the timeout.
        while (::poll(p.data(), p.size(), timeoutMs < 0 ? -1 : timeoutMs) < 0 && errno == EINTR) {
        }
        return {};
    }
};

} // namespace

std::unique_ptr<Backend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

} // namespace display
