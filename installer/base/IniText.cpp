/*
 * Parses settings text held in memory, one line at a time. findIniValue first reads on to the
 * wanted section header, then compares the keys after it until one matches or another section
 * starts; both loops share one position, so the text is walked once. splitRuns does the cutting
 * for keys and values as well as for comma lists.
 */
#include "IniText.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

bool readLineFromBuf(String* line, const char* buf, int size, int* pos) {
    int start = *pos;
    if (buf == nullptr || start < 0 || start >= size)
        return true;
    int end = start;
    while (end < size && buf[end] != '\r' && buf[end] != '\n')
        ++end;
    // A last line without a line break does not count, so its text is not returned.
    if (end >= size)
        return true;
    int next = end + 1;
    // LF CR is taken as one break. CR LF is not: its LF gives an empty line on the next call,
    // which findIniValue skips.
    if (buf[end] == '\n' && next < size && buf[next] == '\r')
        ++next;
    // A NUL inside the line ends its text there.
    std::string text(buf + start, size_t(end - start));
    line->assign(text.c_str());
    line->trim();
    *pos = next;
    return false;
}

namespace {

// The pieces of `text` between runs of `sep`, as strtok cuts them, without touching `text`.
std::vector<std::string> splitRuns(const char* text, char sep, size_t maxPieces) {
    std::vector<std::string> pieces;
    const char* p = text;
    while (*p && pieces.size() < maxPieces) {
        while (*p == sep)
            ++p;
        if (!*p)
            break;
        const char* q = p;
        while (*q && *q != sep)
            ++q;
        pieces.emplace_back(p, size_t(q - p));
        p = q;
    }
    return pieces;
}

} // namespace

String findIniValue(const char* buf, int size, const char* key, const char* section,
                    const char* def) {
    String header("[");
    header += section;
    header += "]";
    header.makeLower();
    String wanted(key);
    wanted.makeLower();

    String line;
    int pos = 0;
    for (;;) {
        if (readLineFromBuf(&line, buf, size, &pos))
            return String(def);
        if (line.isEmpty() || line[0] != '[')
            continue;
        line.makeLower();
        if (line == header)
            break;
    }
    for (;;) {
        if (readLineFromBuf(&line, buf, size, &pos))
            return String(def);
        if (line.isEmpty() || line[0] == '#')
            continue;
        if (line[0] == '[')
            return String(def);
        // Runs of the separator count as one and a third piece is dropped: "a==b=c" gives the key
        // "a" and the value "b".
        std::vector<std::string> pieces = splitRuns(line, '=', 2);
        String lineKey(pieces.empty() ? "" : pieces[0].c_str());
        lineKey.trim();
        lineKey.makeLower();
        if (lineKey != wanted)
            continue;
        String value(pieces.size() < 2 ? "" : pieces[1].c_str());
        value.trim();
        return value;
    }
}

int scanIniInt(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Once another digit could overflow, the remaining digits are skipped; the value is then
        // already far beyond an int, so the limits below still apply.
        if (value <= LLONG_MAX / 10 - 10)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

void getStrTokens(std::vector<String>& list, const char* text) {
    if (text == nullptr)
        return;
    for (const std::string& piece : splitRuns(text, ',', SIZE_MAX))
        list.emplace_back(piece.c_str());
}
