// Settings files come from the package: any bytes must give a value or the default,
// never a crash or a read past the buffer.
#include <IniText.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copied so that a read one past the end is caught.
    std::vector<char> buf(data, data + size);
    const char* text = buf.empty() ? nullptr : buf.data();
    int n = int(size);

    String line;
    int pos = 0;
    std::vector<std::string> firstLines;
    while (!readLineFromBuf(&line, text, n, &pos)) {
        if (firstLines.size() < 2)
            firstLines.emplace_back(line);
    }

    static const char* const keys[] = {"Language", "DriverType", "ProgramFilesDir", "", "=", "#"};
    static const char* const sections[] = {"SystemInfo", "English", "", "[", "]"};
    for (const char* section : sections)
        for (const char* key : keys) {
            String value = findIniValue(text, n, key, section, "def");
            std::vector<String> list;
            getStrTokens(list, value);
            (void)scanIniInt(value);
        }
    // Names taken from the input itself, so that header and key matches are reached.
    if (firstLines.size() == 2) {
        std::string section = firstLines[0];
        if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
            section = section.substr(1, section.size() - 2);
        String value = findIniValue(text, n, firstLines[1].c_str(), section.c_str(), nullptr);
        (void)value.getLength();
    }
    return 0;
}
