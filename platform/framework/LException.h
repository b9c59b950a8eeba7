// The framework's exception: an error code (often a four-character code such as 'nilP')
// and an optional message for the log.
#pragma once

#include <MacTypes.h>

#include <exception>
#include <string>

typedef SInt32 ExceptionCode;

enum : ExceptionCode {
    err_NilPointer = FOUR_CHAR_CODE("nilP"),
    err_BadLayout = FOUR_CHAR_CODE("badL"),    // a layout stream that cannot be read
    err_UnknownClass = FOUR_CHAR_CODE("uCls"), // a layout names an unregistered class
    err_WrongClass = FOUR_CHAR_CODE("wCls"),   // a layout object of the wrong kind
    err_ResNotFound = -192                     // resNotFound
};

class LException : public std::exception {
public:
    explicit LException(ExceptionCode inErr, std::string inMessage = {});

    ExceptionCode GetErrorCode() const { return mErrorCode; }
    const char* what() const noexcept override { return mMessage.c_str(); }

    [[noreturn]] static void Throw(ExceptionCode inErr, const char* inMessage = nullptr);

private:
    ExceptionCode mErrorCode;
    std::string mMessage;
};

#define Throw_(err) LException::Throw(err)
#define ThrowIfNil_(ptr)                                                                           \
    do {                                                                                           \
        if ((ptr) == nullptr)                                                                      \
            LException::Throw(err_NilPointer);                                                     \
    } while (false)

namespace PP {
// The code of an error as the log shows it: 'nilP' when printable, else decimal.
std::string ErrorCodeText(ExceptionCode inErr);
// What the framework logs for an exception it catches and drops; the code it reports.
ExceptionCode ReportDroppedException(const char* where, std::exception_ptr inException);
} // namespace PP
