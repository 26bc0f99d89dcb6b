// The module's edge: the one policy that turns a failure into a result code,
// and the holding of a failure across a platform call.
#include <gtest/gtest.h>

#include <new>

#include "protocol/ErrorBarrier.h"

namespace {

template <typename Thrown>
int16_t CodeFor(Thrown thrown) {
    try {
        throw thrown;
    } catch (...) {
        return ResultCodeForCurrentException();
    }
}

}  // namespace

TEST(ErrorBarrier, EachFailureBecomesOneNonZeroResultCode) {
    EXPECT_EQ(CodeFor(int16_t{-108}), -108);
    EXPECT_EQ(CodeFor(int16_t{-50}), -50);
    EXPECT_EQ(CodeFor(int16_t{5}), 5);
    EXPECT_EQ(CodeFor(int16_t{-32768}), -32768);
    EXPECT_EQ(CodeFor(int16_t{0}), -30100);  // a zero would read as success

    struct Case {
        uint32_t hostCode;
        int16_t expected;
    };
    const Case hostCases[] = {
        {0xFFFFFF94u, -108}, {0xFFFF8000u, -32768}, {32767u, 32767},      {1u, 1},
        {32768u, -30100},    {0xFFFF7FFFu, -30100}, {0x5061726Du, -30100}, {0u, -30100},
    };
    for (const Case& c : hostCases) EXPECT_EQ(CodeFor(c.hostCode), c.expected) << std::hex << c.hostCode;

    EXPECT_EQ(CodeFor(std::bad_alloc()), -30100);
    EXPECT_EQ(CodeFor(-108), -30100);  // an int is not one of the module's codes
    EXPECT_EQ(CodeFor("text"), -30100);
}

TEST(ErrorBarrier, AHeldFailureIsRethrownOnceWhenControlIsBack) {
    EXPECT_FALSE(FailureHeld());
    RethrowHeldFailure();  // nothing held: nothing happens

    auto callback = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            HoldCurrentFailure();
        }
    };
    callback(int16_t{-108});
    callback(uint32_t{0xFFFFFFCEu});  // a later failure does not replace the first
    EXPECT_TRUE(FailureHeld());

    int16_t code = 0;
    try {
        RethrowHeldFailure();
    } catch (...) {
        code = ResultCodeForCurrentException();
    }
    EXPECT_EQ(code, -108);
    EXPECT_FALSE(FailureHeld());
    RethrowHeldFailure();
}

TEST(ErrorBarrier, AGuardedCallbackAnswersForItsBodyOrHoldsTheFailure) {
    EXPECT_EQ(GuardedCallback([] { return 7; }, -1), 7);
    EXPECT_FALSE(FailureHeld());
    EXPECT_EQ(GuardedCallback([]() -> int { throw uint32_t{0xFFFFFFFEu}; }, -1), -1);
    ASSERT_TRUE(FailureHeld());
    int16_t code = 0;
    try {
        RethrowHeldFailure();
    } catch (...) {
        code = ResultCodeForCurrentException();
    }
    EXPECT_EQ(code, -2);
}

TEST(ErrorBarrier, AGuardedCallbackCanActBeforeItAnswers) {
    int actions = 0;
    const auto onFailure = [&actions] {
        ++actions;  // a dialog procedure ends its dialog here
        return 1;
    };
    EXPECT_EQ(GuardedCallback([] { return 5; }, onFailure), 5);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(GuardedCallback([]() -> int { throw int16_t{-108}; }, onFailure), 1);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(FailureHeld());
    ForgetHeldFailure();
    EXPECT_FALSE(FailureHeld());
}

// A platform call under which a callback failed rethrows the failure as it
// was thrown, once the call is back; one left from an earlier call is not
// blamed on the next.
TEST(ErrorBarrier, APlatformCallRethrowsWhatItsCallbacksHeld) {
    const auto failingCallback = [](auto thrown) {
        return GuardedCallback([thrown]() -> int { throw thrown; }, -1);
    };
    try {
        CallAcrossPlatform([&] { return failingCallback(uint32_t{0x5061726Du}); });
        ADD_FAILURE() << "nothing was rethrown";
    } catch (uint32_t code) {
        EXPECT_EQ(code, 0x5061726Du);  // the service failure's own type and value
    } catch (...) {
        ADD_FAILURE() << "rethrown as another type";
    }
    EXPECT_FALSE(FailureHeld());

    failingCallback(int16_t{-108});  // outside any platform call: held, never rethrown
    EXPECT_EQ(CallAcrossPlatform([] { return 42; }), 42);
    EXPECT_FALSE(FailureHeld());
}
