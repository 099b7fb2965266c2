#include "platform/CurlApiUnit.h"
#include "platform/TNetworkLibraryLoadUnit.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// Work given during the load runs on the interface thread, once the loop
// turns after it, in the order given; work whose context went meanwhile
// does not; work given after the load runs at once.
TEST(NetworkLibraryLoad, RunsWhatWaitsOnItsOwnThreadOnceLoaded)
{
    std::vector<int> ran;
    const std::thread::id self = std::this_thread::get_id();
    bool elsewhere = false;
    TNetworkLibraryLoad load;
    const QObject kept;
    auto gone = std::make_unique<QObject>();
    load.WhenLoaded(kept, [&] {
        ran.push_back(1);
        elsewhere = elsewhere || std::this_thread::get_id() != self;
    });
    load.WhenLoaded(*gone, [&] { ran.push_back(2); });
    load.WhenLoaded(kept, [&] { ran.push_back(3); });
    gone.reset();
    EXPECT_TRUE(ran.empty());

    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return !ran.empty(); }));
    EXPECT_TRUE(Curl::Api().IsLoaded()) << Curl::Api().LoadError();
    load.WhenLoaded(kept, [&] { ran.push_back(4); });
    EXPECT_EQ(ran, (std::vector<int> {1, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

// Gone before the loop turned: its thread is joined and nothing that waited runs.
TEST(NetworkLibraryLoad, GoneFirstRunsNothing)
{
    bool ran = false;
    const QObject context;
    {
        TNetworkLibraryLoad load;
        load.WhenLoaded(context, [&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
