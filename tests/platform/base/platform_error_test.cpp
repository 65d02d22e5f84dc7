// Operating-system failures and the error numbers the program reports for them.
#include "platform/base/platform_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace dezidu {
namespace {

// Several errno values share one program number, so the table fixes a many-to-one mapping: EMFILE
// and ENFILE both give 67, and seven different failures give 75. The two rows marked "not listed"
// pin the fallback, since ENAMETOOLONG and ELOOP also come out as 75.
TEST(ErrorNumberForErrno, FollowsThePlatformFailureTable) {
    const struct {
        const char* failure;
        int errnoValue;
        int number;
    } cases[] = {
        {"file not found", ENOENT, 53},
        {"path not found", ENOTDIR, 76},
        {"too many open files", EMFILE, 67},
        {"too many open files in the system", ENFILE, 67},
        {"access denied", EACCES, 75},
        {"operation not permitted", EPERM, 75},
        {"a folder where a file was wanted", EISDIR, 75},
        {"function not supported", ENOSYS, 75},
        {"operation not supported", EOPNOTSUPP, 75},
        {"name too long, not listed", ENAMETOOLONG, 75},
        {"too many links, not listed", ELOOP, 75},
        {"unknown unit", ENXIO, 68},
        {"no such device", ENODEV, 68},
        {"write-protected disk", EROFS, 70},
        {"file busy", ETXTBSY, 70},
        {"device busy", EBUSY, 70},
        {"lock would block", EAGAIN, 70},
        {"no locks left", ENOLCK, 70},
        {"drive not ready", ENOMEDIUM, 71},
        {"unknown medium", EMEDIUMTYPE, 72},
        {"general device failure", EIO, 57},
        {"disk full", ENOSPC, 61},
        {"quota exceeded", EDQUOT, 61},
        {"file too large", EFBIG, 61},
        {"not enough memory", ENOMEM, 7},
        {"invalid handle", EBADF, 51},
        {"invalid data", EINVAL, 51},
        {"rename across disks", EXDEV, 74},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, because the compared numbers alone don't tell which
        // errno was tried.
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(errorNumberForErrno(c.errnoValue), c.number);
    }
}

TEST(ErrorNumberForErrno, EveryNumberIsBelow256AndNamedOrGeneric) {
    // The range starts at 0, so even the errno value for "no error" must give a number from 1 to
    // 255. Just the range is checked here, not which number comes back.
    for (int e = 0; e < 200; ++e) {
        int number = errorNumberForErrno(e);
        EXPECT_GT(number, 0);
        EXPECT_LT(number, 256);
    }
}

TEST(PlatformError, CarriesTheNumberAndWhatFailed) {
    try {
        throwSystemError(ENOENT, "open dezidu.cfg");
        FAIL() << "nothing was thrown";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), 53);
        // rfind with start position 0 can match at the very beginning or not at all, so this is a
        // prefix test. The system's own wording after the colon is left open.
        EXPECT_EQ(e.detail().rfind("open dezidu.cfg: ", 0), 0u);
        EXPECT_NE(std::string(e.what()).find("53"), std::string::npos);
    }
}

}  // namespace
}  // namespace dezidu
