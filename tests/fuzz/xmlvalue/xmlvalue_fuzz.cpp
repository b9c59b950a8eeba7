// Property lists come from the package: any bytes must give a span inside the text or no
// key, never a crash or a read past the buffer.
#include <Uninstaller.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copied so that a read one past the end is caught.
    std::vector<char> buf(data, data + size);
    const char* text = buf.empty() ? nullptr : buf.data();
    int n = int(size);

    // Fixed keys, and one taken from the input so that key lines are reached.
    std::vector<std::string> keys = {"CFBundleName", "CFBundleExecutable", "", "<", "A"};
    std::string own(buf.begin(), buf.end());
    size_t open = own.find("<key>"), close = own.find("</key>");
    if (open != std::string::npos && close != std::string::npos && close > open)
        keys.push_back(own.substr(open + 5, close - open - 5));

    for (const std::string& key : keys) {
        XmlValueSpan span = {-1, -1};
        if (findXmlValue(text, n, key.c_str(), &span))
            continue;
        if (span.start < 0 || span.start > span.end || span.end > n)
            std::abort();
        String line = xmlValueLine(key.c_str());
        std::string out = own.substr(0, size_t(span.start)) + static_cast<const char*>(line) +
                          own.substr(size_t(span.end));
        if (out.size() != size - size_t(span.end - span.start) + size_t(line.getLength()))
            std::abort();
    }
    return 0;
}
