// The one error type of the machine layer: a failure named by its error number.
#pragma once

#include <stdexcept>
#include <string>

namespace dezidu {

// Error numbers the program reports (the small numbers users see).
namespace err {
constexpr int illegalFunctionCall = 5;
constexpr int overflow = 6;
constexpr int outOfMemory = 7;
constexpr int divideByZero = 11;
constexpr int outOfStringSpace = 14;
constexpr int stringTooLong = 15;
constexpr int internalError = 51;
constexpr int badFileNumber = 52;
constexpr int fileNotFound = 53;
constexpr int badFileMode = 54;
constexpr int fileAlreadyOpen = 55;
constexpr int deviceIo = 57;
constexpr int fileExists = 58;
constexpr int diskFull = 61;
constexpr int inputPastEnd = 62;
constexpr int badFileName = 64;
constexpr int tooManyFiles = 67;
constexpr int deviceUnavailable = 68;
constexpr int permissionDenied = 70;
constexpr int diskNotReady = 71;
constexpr int diskMediaError = 72;
constexpr int renameAcrossDisks = 74;
constexpr int pathFileAccess = 75;
constexpr int pathNotFound = 76;
}  // namespace err

class PlatformError : public std::runtime_error {
public:
    // `detail` says what failed ("open dezidu.cfg: No such file or directory"), for the error log line.
    PlatformError(int number, std::string detail);

    int number() const { return number_; }
    const std::string& detail() const { return detail_; }

private:
    int number_;
    std::string detail_;
};

// The error number for an operating-system errno value.
int errorNumberForErrno(int errnoValue);

// Throws the error that `errnoValue` maps to, with `what` naming the operation and its file.
[[noreturn]] void throwSystemError(int errnoValue, const std::string& what);

}  // namespace dezidu
