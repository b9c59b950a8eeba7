// The wizard tests run from a copy of themselves inside a bundle of their own, so that
// the settings files, the licence and the logo are read from a sandbox as the
// installer reads them from its bundle.
#pragma once

#include <filesystem>
#include <string>

namespace wizardtest {

// The running bundle's Contents folder.
std::filesystem::path contents();
void writeFile(const std::filesystem::path& relative, const std::string& bytes);
void removeFile(const std::filesystem::path& relative);

// The fake workers: what the next one records, and how many are alive.
struct WorkerScript {
    bool fail = false;
    std::string errorText;
};
extern WorkerScript gWorker;
extern int gWorkersAlive;

} // namespace wizardtest
