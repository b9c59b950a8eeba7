// rescomp [-D NAME=VALUE]... -o OUTPUT.rsrc SOURCE.json...: compiles resource sources into
// a resource file. ${VERSION} in a text is the project's version unless -D says otherwise.
#include "Compiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Parses the arguments, then compiles all sources into one in-memory resource file, serialises it
// to bytes and writes those out. Disk output starts only once both earlier stages succeed. Exit
// status is 2 for bad usage, 1 for a compile, serialise or write failure, and 0 on success.
int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> sources;
    // Seeded before parsing so that -D VERSION=... overwrites it; among repeated names the last -D
    // wins.
    rescomp::Definitions definitions = {{"VERSION", PROJECT_VERSION}};
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "-D") == 0 && i + 1 < argc) {
            const std::string definition = argv[++i];
            // Splits at the first equals sign: A=b=c defines A as b=c, and A= defines it as empty,
            // while A and =b are usage errors.
            const size_t equals = definition.find('=');
            if (equals == std::string::npos || equals == 0)
                usage = true;
            else
                definitions[definition.substr(0, equals)] = definition.substr(equals + 1);
        } else {
            sources.push_back(argv[i]);
        }
    }
    if (usage || output.empty() || sources.empty()) {
        std::fprintf(stderr, "usage: rescomp [-D NAME=VALUE]... -o OUTPUT.rsrc SOURCE.json...\n");
        return 2;
    }
    resmap::ResourceFile file;
    std::string error;
    std::vector<uint8_t> bytes;
    // Short-circuits, so error holds the message of whichever stage failed.
    if (!rescomp::compileFiles(sources, file, error, definitions) ||
        !resmap::serialiseResourceFile(file, bytes, error)) {
        std::fprintf(stderr, "rescomp: %s\n", error.c_str());
        return 1;
    }
    // Written aside and renamed, so that a failed run leaves no half file behind.
    const std::string temp = output + ".tmp";
    {
        // The inner scope closes the stream, flushing its buffer, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "rescomp: cannot write %s\n", temp.c_str());
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "rescomp: cannot create %s\n", output.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
