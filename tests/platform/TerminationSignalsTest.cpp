#include "platform/TTerminationSignalsUnit.h"

#include <csignal>

#include <gtest/gtest.h>

// The first SIGTERM or SIGINT asks for an orderly end; should that end hang
// (the event loop gone, a write stuck), the next one, of either kind, ends the
// process as it would without the player.
TEST(TerminationSignals, ASecondRequestEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        int First;
        int Second;
    } cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                int requests = 0;
                const TTerminationSignals signals([&requests] { ++requests; });
                std::raise(c.First);
                // Nobody serves the request: the loop that would has ended.
                std::raise(c.Second);
                std::exit(0);
            },
            testing::KilledBySignal(c.Second), "")
            << c.First << " then " << c.Second;
    }
}
