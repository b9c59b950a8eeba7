/*
 * Builds exceptions that carry a code and a readable message, turns codes into text, and logs
 * exceptions that a catcher drops.
 */
#include "LException.h"

#include <cstdio>

LException::LException(ExceptionCode inErr, std::string inMessage)
    : mErrorCode(inErr), mMessage(std::move(inMessage)) {
    // The fallback text is built here so that what() can stay noexcept and just return a pointer.
    if (mMessage.empty())
        mMessage = "framework error " + PP::ErrorCodeText(inErr);
}

void LException::Throw(ExceptionCode inErr, const char* inMessage) {
    throw LException(inErr, inMessage ? inMessage : "");
}

namespace PP {

std::string ErrorCodeText(ExceptionCode inErr) {
    char c[4] = {char(UInt32(inErr) >> 24), char(UInt32(inErr) >> 16), char(UInt32(inErr) >> 8),
                 char(inErr)};
    bool printable = true;
    for (char ch : c)
        printable = printable && ch >= 0x20 && ch < 0x7F;
    // 'nilP' has four printable bytes and is quoted; -192 starts with the byte 0xFF, so it comes
    // out as -192.
    if (printable) {
        std::string text(1, '\'');
        text.append(c, 4);
        text.push_back('\'');
        return text;
    }
    return std::to_string(inErr);
}

ExceptionCode ReportDroppedException(const char* where, std::exception_ptr inException) {
    // Stays -1 unless the exception is an LException.
    ExceptionCode code = -1;
    std::string text;
    try {
        std::rethrow_exception(inException);
    } catch (const LException& e) {
        code = e.GetErrorCode();
        text = e.what();
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "exception of an unknown type";
    }
    std::fprintf(stderr, "framework: %s: %s\n", where, text.c_str());
    return code;
}

} // namespace PP
