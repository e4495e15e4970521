#include "framework/diagnostics/failure_code.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

#include "framework/framework_test_support.h"

namespace {

// What an operation throws, and what becomes of it: the code, the entry
// written for it, and for a construction whether the part was released.
struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
    const char* entry;  // expected in the console; "" for none
};

const Case kCases[] = {
    {"returns", [] {}, 0, ""},
    {"integer after its own entry", [] { throw 33; }, 33, ""},
    {"library error", [] { throw std::runtime_error("netCDF: not a valid ID"); }, 103, "netCDF: not a valid ID"},
    {"no memory", [] { throw std::bad_alloc(); }, 103, "bad_alloc"},
    {"anything else", [] { throw 'x'; }, 103, ""},
};

}  // namespace

TEST(FailureCode, EveryFailureBecomesOneCode) {
    for (const Case& c : kCases) {
        CapturedDiagnostics diag;
        EXPECT_EQ(failureCode(diag.stream(), c.operation), c.code) << c.what;
        if (*c.entry)
            EXPECT_NE(diag.console().find(c.entry), std::string::npos) << c.what << ": " << diag.console();
        else
            EXPECT_EQ(diag.console(), "") << c.what;
    }
}

// A part whose construction fails frees what it holds and throws the code
// on; one that succeeds keeps everything. Without a release the code is
// thrown on all the same.
TEST(FailureCode, ConstructionReleasesOnFailureAndThrowsTheCode) {
    for (const Case& c : kCases) {
        CapturedDiagnostics diag;
        int releases = 0;
        const int thrown = thrownCode([&] { constructOrRelease(diag.stream(), c.operation, [&] { ++releases; }); });
        EXPECT_EQ(thrown, c.code == 0 ? -1 : c.code) << c.what;
        EXPECT_EQ(releases, c.code == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(thrownCode([&] { throwFailureCode(diag.stream(), c.operation); }), c.code == 0 ? -1 : c.code)
            << c.what;
    }
}

TEST(FailureCode, HeadingAndCodeOfAPart) {
    CapturedDiagnostics diag;
    const int thrown = thrownCode([&] {
        constructOrRelease(
            diag.stream(), [] { throw std::runtime_error("map::at"); }, [] {}, "FATAL: point output: ", 65);
    });
    EXPECT_EQ(thrown, 65);
    EXPECT_NE(diag.console().find("point output: map::at"), std::string::npos) << diag.console();
    EXPECT_EQ(thrownCode([&] {
                  throwFailureCode(
                      diag.stream(), [] { throw std::runtime_error("bad key"); }, "FATAL: tracers: ", 66);
              }),
              66);
    EXPECT_NE(diag.console().find("tracers: bad key"), std::string::npos) << diag.console();
}
