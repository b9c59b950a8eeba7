// Copies the test program into a fresh bundle and runs the copy there; the copy runs
// the tests. The bundle is removed afterwards.
#include "TempDir.h"
#include "WizardSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wizardtest {

// Works only while WIZARD_TEST_CONTENTS is set, which main does before it starts the copy.
fs::path contents() {
    return fs::path(std::getenv("WIZARD_TEST_CONTENTS"));
}

void writeFile(const fs::path& relative, const std::string& bytes) {
    testsupport::writeFile(contents() / relative, bytes);
}

void removeFile(const fs::path& relative) {
    fs::remove(contents() / relative);
}

} // namespace wizardtest

int main(int argc, char** argv) {
    // The variable tells the two runs apart: unset, this process builds the bundle and waits; set,
    // it is the copy and goes straight to the tests.
    if (std::getenv("WIZARD_TEST_CONTENTS") == nullptr) {
        // Declared outside the try block so that the directory outlives it and stays until the
        // child has ended.
        std::optional<testsupport::TempDir> sandbox;
        try {
            sandbox.emplace("wizard-test");
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        fs::path root = sandbox->path();
        fs::path contents = root / "Installer.app" / "Contents";
        fs::create_directories(contents / "MacOS");
        fs::create_directories(contents / "Resources");
        fs::create_directories(contents / "InstallerFiles");
        std::ofstream(contents / "PkgInfo") << "APPL????";
        fs::path exe = contents / "MacOS" / "Installer";
        fs::copy_file(fs::read_symlink("/proc/self/exe"), exe);
        fs::copy_file(WIZARD_RSRC, contents / "Resources" / "Installer.rsrc");
        // Environment changes come before the fork, because the copy started by execv inherits
        // them.
        setenv("WIZARD_TEST_CONTENTS", contents.c_str(), 1);
        setenv("PP_DISPLAY", "headless", 1);
        unsetenv("PP_AUTOMATION_DIR");
        pid_t pid = fork();
        if (pid == 0) {
            execv(exe.c_str(), argv);
            // If execv fails, _exit ends the child without running destructors, so it can't remove
            // the sandbox the parent still holds.
            _exit(127);
        }
        int status = 0;
        // Waits again when waitpid fails, as it does when a signal interrupts it. A failed fork
        // skips the loop.
        while (pid > 0 && waitpid(pid, &status, 0) < 0) {
        }
        // Passes on the copy's own exit code; a failed fork or a copy killed by a signal gives 1.
        return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
