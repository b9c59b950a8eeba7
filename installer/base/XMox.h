// The installer's exception for conditions it cannot go on from: one formatted message.
#pragma once

class XMox {
public:
    XMox(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const char* getMessage() const { return message; }

private:
    char message[512];
};
