/*
 * Drives TAPIRequestManager end to end against a local HTTP server whose /method/echo route
 * answers with the text it was given, pausing for "slow" and blocking for "held". Each test builds
 * a manager through Make and queues TAPIRequestData, made by Data, under operation numbers. It
 * then waits until the notices and deliveries recorded by the fixture's callbacks show the
 * expected outcome. The result callback copies each result into a TDelivery, so results can be
 * checked after the invoker is gone, and Texts puts them in invoker order. The global
 * ThreadedObjectsManager is made in SetUp and deleted in TearDown after the manager, and
 * GMadeTicks grows across every test in the process, so a test that reads it clears it first.
 */
#include "foundation/TThreadedObjectsManagerUnit.h"
#include "requests/TAPIRequestFactoryUnit.h"
#include "requests/TAPIRequestManagerUnit.h"

#include "foundation/InterfaceThreadUnit.h"
#include "support/TestEnvironment.h"
#include "support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace {

// The answer "error:TEXT" is a service error; any other answer is echoed.
class TEchoResult : public TAPIResponseParserResult
{
public:
    TEchoResult() = default;
    // Copies Text only when Source is itself a TEchoResult; from any other TCloneable only the
    // base part is taken and Text stays empty.
    explicit TEchoResult(const TCloneable &Source) : TAPIResponseParserResult(Source)
    {
        if (const auto *source = dynamic_cast<const TEchoResult *>(&Source))
            Text = source->Text;
    }
    // Clone goes through the converting constructor above, so a clone keeps Text; the first test
    // reads Text from such a copy made in the result callback.
    std::unique_ptr<TCloneable> Clone() const override { return std::make_unique<TEchoResult>(*this); }
    QString Text;
};

class TEchoParser : public TAPIResponseParser
{
public:
    using TAPIResponseParser::TAPIResponseParser;

protected:
    std::unique_ptr<TAPIResponseParserResult> CreateResult() const override { return std::make_unique<TEchoResult>(); }
    // The answer decides the outcome: "unparsable" throws, which the tests later see as
    // prParseFailed carrying the exception's message; a text starting with "error:" fills the
    // error fields as a service error; anything else is echoed into Text.
    void Execute() override
    {
        auto &result = static_cast<TEchoResult &>(Result());
        if (JSONString() == QLatin1String("unparsable"))
            throw Exception(QStringLiteral("Unexpected answer"));
        if (JSONString().startsWith(QStringLiteral("error:"))) {
            result.ResultCode = 1;
            result.ErrorMessage = QStringLiteral("API error");
            result.APIErrorCode = 14;
            // mid(6) drops the six characters of "error:", so "error:Too many requests" yields
            // "Too many requests".
            result.APIErrorMessage = JSONString().mid(6);
        } else {
            result.Text = JSONString();
        }
    }
};

// When each invoker was made: on the worker, just before the manager takes the
// tick of its start and after it checked the interval against the last one.
std::mutex GMadeLock;
// Steady-clock milliseconds, one entry per TEchoInvoker constructed; guarded by GMadeLock because
// the worker pushes while the test thread clears and reads.
std::vector<std::uint64_t> GMadeTicks;

class TEchoInvoker : public TAPIRequestInvoker
{
public:
    explicit TEchoInvoker(std::unique_ptr<TAPIRequest> ARequest) : TAPIRequestInvoker(std::move(ARequest))
    {
        using namespace std::chrono;
        std::lock_guard guard(GMadeLock);
        GMadeTicks.push_back(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    TEchoResult *GetAPIResult() const { return static_cast<TEchoResult *>(APIResult()); }

protected:
    // Ties every echo invoker to TEchoParser, whose CreateResult makes the TEchoResult that
    // GetAPIResult and the deliveries read back.
    TAPIResponseParserClass GetResponseParserClass() const override { return ParserClass<TEchoParser>(); }
};

// Its parser cannot even be made.
class TBrokenInvoker : public TAPIRequestInvoker
{
public:
    using TAPIRequestInvoker::TAPIRequestInvoker;

protected:
    // The factory throws before any parser exists; FailuresArriveAsResultCodes expects this to
    // surface as hrException with the message "No parser" and no parser result.
    TAPIResponseParserClass GetResponseParserClass() const override
    {
        return [](const QString &) -> std::unique_ptr<TAPIResponseParser> {
            throw Exception(QStringLiteral("No parser"));
        };
    }
};

class TEchoRequestManager : public TAPIRequestManager
{
public:
    // The worker thread starts with the manager and is stopped in its destructor, so resetting
    // FManager ends the worker.
    explicit TEchoRequestManager(std::uint32_t Interval) : TAPIRequestManager(Interval) { StartThread(); }
    ~TEchoRequestManager() override { StopThread(); }
    using TAPIRequestManager::DoRequestEnd;
};

// One result as the result callback saw it: the text it was queued with, whether the callback ran
// on the interface thread, the invoker's ID for ordering, and a copy of the result taken inside
// the callback.
struct TDelivery
{
    QString Text;
    bool OnInterfaceThread;
    std::uint32_t InvokerID;
    TAPIRequestInvokerResult Copy;
};

class APIRequestManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made fresh for each test and deleted in TearDown; some tests delete or replace it
        // themselves, and tests read its Count to see that request threads have ended.
        ThreadedObjectsManager = new TThreadedObjectsManager();
        // Echoes "text"; "slow" answers after 400 ms, "held" once released;
        // "missing" is a 404.
        FServer.Routes().Get("/method/echo", [this](const httplib::Request &request, httplib::Response &response) {
            const std::string text = request.get_param_value("text");
            if (text == "slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (text == "held") {
                std::unique_lock lock(FHoldLock);
                // Blocks this server thread until Release sets FReleased; the predicate covers
                // spurious wake-ups and a Release that happened before the wait.
                FHeld.wait(lock, [this] { return FReleased; });
            }
            // Only "missing" gets 404; every other text, including "error:..." and "unparsable",
            // is served with 200 and judged by the parser.
            response.status = text == "missing" ? 404 : 200;
            response.set_content(text, "application/json");
        });
        FServer.Start();
    }
    void TearDown() override
    {
        // Release comes first so a handler blocked on "held" returns; otherwise it would stay
        // blocked while the manager and then the server are torn down.
        Release();
        // The manager goes before the objects manager it ran under, and the thread factory is
        // reset so a test's throwing factory does not reach the next test.
        FManager.reset();
        TThreadedObjectsManager::SetThreadFactory(nullptr);
        delete ThreadedObjectsManager;
        ThreadedObjectsManager = nullptr;
    }

    void Release()
    {
        {
            std::lock_guard guard(FHoldLock);
            FReleased = true;
        }
        // notify_all after unlocking wakes every waiting handler; FReleased stays true, so any
        // later "held" request in the same test answers at once.
        FHeld.notify_all();
    }

    void Make(std::uint32_t Interval)
    {
        // Replaces any previous manager; the callbacks append to FNotices in the order they run,
        // with a flag saying whether that was on the interface thread.
        FManager = std::make_unique<TEchoRequestManager>(Interval);
        FManager->SetOnRequestStart([this](TObject *Sender) {
            // A start notice must name the manager itself as Sender.
            EXPECT_EQ(Sender, FManager.get());
            FNotices.push_back({true, InterfaceThread::IsCurrent()});
        });
        FManager->SetOnRequestEnd([this](TObject *) {
            FNotices.push_back({false, InterfaceThread::IsCurrent()});
            // FEnds counts end notices on their own, so tests can wait on ends without scanning
            // FNotices.
            ++FEnds;
        });
    }

    std::unique_ptr<TAPIRequestData> Data(
        const QString &Text, const QString &URL = {}, TAPIRequestInvokerClass Invoker = InvokerClass<TEchoInvoker>())
    {
        // An empty URL means the echo route of the fixture's server; the text travels as the query
        // parameter "text" that the route reads.
        auto request = std::make_unique<TAPIRequest>(URL.isEmpty() ? FServer.URL(QStringLiteral("/method/")) : URL,
            QStringLiteral("echo"), TURIParams {URIParam(QStringLiteral("text"), Text)});
        return std::make_unique<TAPIRequestData>(
            std::move(Invoker), std::move(request), nullptr, [this, Text](TObject *Sender) {
                auto *invoker = static_cast<TAPIRequestInvoker *>(Sender);
                TDelivery delivery {Text, InterfaceThread::IsCurrent(), invoker->ID(), {}};
                delivery.Copy.ResultCode = invoker->Result().ResultCode;
                delivery.Copy.HTTPRequestResult = invoker->Result().HTTPRequestResult;
                // Failures without a parser result, such as HTTP or thread failures, leave
                // APIResponseParserResult empty, which the failure tests check as nullptr.
                if (invoker->APIResult())
                    delivery.Copy.APIResponseParserResult = CloneOf(*invoker->APIResult());
                FDelivered.push_back(std::move(delivery));
            });
    }

    std::size_t Starts() const
    {
        // Counts start notices only; end notices in FNotices are ignored.
        return std::count_if(FNotices.begin(), FNotices.end(), [](const auto &notice) { return notice.Start; });
    }

    TTestHTTPServer FServer;
    std::unique_ptr<TEchoRequestManager> FManager;
    struct TNotice
    {
        bool Start;
        bool OnInterfaceThread;
    };
    std::vector<TNotice> FNotices;
    std::mutex FHoldLock;
    std::condition_variable FHeld;
    bool FReleased = false;
    int FEnds = 0;
    std::vector<TDelivery> FDelivered;
};

// The texts in start order: invokers are numbered as they are made, while
// their deliveries may come in any order.
QStringList Texts(const std::vector<TDelivery> &Delivered)
{
    // Pointers are sorted because Delivered is const. For deliveries "two" with ID 2 and then
    // "one" with ID 1, the result is one, two.
    std::vector<const TDelivery *> started;
    for (const auto &delivery : Delivered)
        started.push_back(&delivery);
    std::sort(started.begin(), started.end(), [](const auto *a, const auto *b) { return a->InvokerID < b->InvokerID; });
    QStringList texts;
    for (const auto *delivery : started)
        texts << delivery->Text;
    return texts;
}

const TAPIRequestInvokerResult &ResultOf(const std::vector<TDelivery> &Delivered, const QString &Text)
{
    static const TAPIRequestInvokerResult None;
    // Takes the first delivery queued with Text; on a miss it records a test failure and returns a
    // static empty result, so the caller's reference stays valid and later checks fail instead of
    // crashing.
    auto delivery = std::find_if(Delivered.begin(), Delivered.end(), [&](const auto &d) { return d.Text == Text; });
    if (delivery == Delivered.end()) {
        ADD_FAILURE() << "no result for " << Text.toStdString();
        return None;
    }
    return delivery->Copy;
}

} // namespace

TEST_F(APIRequestManagerTest, StartsRequestsAnIntervalApartInOrderAndDeliversOnTheInterfaceThread)
{
    {
        std::lock_guard guard(GMadeLock);
        // GMadeTicks holds entries from earlier tests, so it is emptied before this manager makes
        // any invokers.
        GMadeTicks.clear();
    }
    // With a 300 ms interval, three invokers must be made at least 300 ms apart, for example at
    // 1000, 1300 and 1600.
    Make(300);
    FManager->Add(1, Data(QStringLiteral("one")));
    FManager->Add(2, Data(QStringLiteral("two")));
    FManager->Add(3, Data(QStringLiteral("three")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 3; }));

    // Compared in invoker ID order, the order the worker made them, which must match the order of
    // Add.
    EXPECT_EQ(Texts(FDelivered), QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    for (const auto &delivery : FDelivered) {
        EXPECT_TRUE(delivery.OnInterfaceThread);
        EXPECT_EQ(delivery.Copy.ResultCode, irOK);
        // ASSERT_NE ends the test before the static_cast below if the copy is not a TEchoResult.
        ASSERT_NE(dynamic_cast<TEchoResult *>(delivery.Copy.APIResponseParserResult.get()), nullptr);
        EXPECT_EQ(static_cast<TEchoResult &>(*delivery.Copy.APIResponseParserResult).Text, delivery.Text);
    }
    // The starts as the worker made them: never closer than the interval.
    std::lock_guard guard(GMadeLock);
    ASSERT_EQ(GMadeTicks.size(), 3u);
    for (std::size_t i = 1; i < GMadeTicks.size(); ++i)
        EXPECT_GE(GMadeTicks[i] - GMadeTicks[i - 1], 300u);
}

TEST_F(APIRequestManagerTest, StartAndEndNoticesReachTheInterfaceThreadInOrderEvenWhileItWaits)
{
    Make(100);
    FManager->Add(1, Data(QStringLiteral("one")));
    // A wait of the interface thread serves the result (a synchronized call)
    // but no queued call: the start notice must still come first.
    InterfaceThread::WaitUntil([&] { return !FDelivered.empty(); });
    // The end notice can still be pending after the delivery, so it is awaited separately.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FEnds == 1; }));
    int busy = 0;
    for (const TNotice &notice : FNotices) {
        EXPECT_TRUE(notice.OnInterfaceThread);
        // A running balance, +1 for a start and -1 for an end; dropping below zero would mean an
        // end arrived before its start.
        busy += notice.Start ? 1 : -1;
        EXPECT_GE(busy, 0);
    }
    EXPECT_EQ(FNotices.size(), 2u);
    EXPECT_EQ(busy, 0);
}

TEST_F(APIRequestManagerTest, NewRequestSupersedesAWaitingOneOfTheSameOperation)
{
    // 500 ms is long enough that "first" and "second" are both still queued when the second Add
    // runs.
    Make(500);
    FManager->Add(1, Data(QStringLiteral("warm")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 1; }));
    // The interval keeps these waiting.
    FManager->Add(2, Data(QStringLiteral("first")));
    // The same operation 2 again: "second" replaces "first", which is still waiting in the queue.
    FManager->Add(2, Data(QStringLiteral("second")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 2; }));
    EXPECT_EQ(Texts(FDelivered), QStringList({QStringLiteral("warm"), QStringLiteral("second")}));
    // The server log shows "first" was dropped before any HTTP request, not merely left
    // undelivered.
    for (const auto &request : FServer.Requests())
        EXPECT_EQ(request.Target.find("first"), std::string::npos);
}

TEST_F(APIRequestManagerTest, SupersededRunningRequestEndsWithoutDelivery)
{
    Make(100);
    // "slow" makes the server wait 400 ms, so the request is still running when "fast" arrives
    // under the same operation.
    FManager->Add(5, Data(QStringLiteral("slow")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 1; }));
    FManager->Add(5, Data(QStringLiteral("fast")));
    // Two ends: the superseded "slow" still sends its end notice, but only "fast" delivers a
    // result.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FEnds == 2; }));
    EXPECT_EQ(Texts(FDelivered), QStringList {QStringLiteral("fast")});
}

TEST_F(APIRequestManagerTest, AnEndNoticeFromAnObjectThatIsNoRequestIsRefused)
{
    Make(100);
    FManager->Add(1, Data(QStringLiteral("held")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 1; }));
    TObject stranger;
    // DoRequestEnd is made public by TEchoRequestManager; given an object that is no invoker, it
    // must throw.
    EXPECT_THROW(FManager->DoRequestEnd(&stranger), Exception);
    // The running request is left as it was and still delivers.
    Release();
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 1; }));
    EXPECT_EQ(Texts(FDelivered), QStringList {QStringLiteral("held")});
}

TEST_F(APIRequestManagerTest, ResultCallbackMayQueueAgainAndResetDropsRunningResults)
{
    Make(100);
    auto data = Data(QStringLiteral("one"));
    // Wraps the fixture's recording callback, so the delivery is recorded before the new request
    // is queued.
    const TNotifyEvent record = data->OnRequestResult;
    data->OnRequestResult = [&, record](TObject *Sender) {
        record(Sender);
        FManager->Add(2, Data(QStringLiteral("again"))); // the queue's lock is held here
    };
    FManager->Add(1, std::move(data));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 2; }));
    EXPECT_EQ(Texts(FDelivered), QStringList({QStringLiteral("one"), QStringLiteral("again")}));

    FManager->Add(3, Data(QStringLiteral("slow")));
    // Three starts so far: "one", "again" and now "slow".
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 3; }));
    // Reset while "slow" runs: its end notice still comes, bringing FEnds to 3, but its result is
    // dropped, so deliveries stay at two.
    FManager->Reset();
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FEnds == 3; }));
    EXPECT_EQ(FDelivered.size(), 2u);
}

TEST_F(APIRequestManagerTest, FailuresArriveAsResultCodes)
{
    Make(100);
    // Distinct operations 1 to 5, so none supersedes another and all five deliver.
    FManager->Add(1, Data(QStringLiteral("error:Too many requests")));
    FManager->Add(2, Data(QStringLiteral("missing")));
    FManager->Add(3,
        Data(QStringLiteral("unreachable"), QStringLiteral("http://127.0.0.1:%1/method/").arg(UnusedLoopbackPort())));
    FManager->Add(4, Data(QStringLiteral("unparsable")));
    FManager->Add(5, Data(QStringLiteral("broken"), {}, InvokerClass<TBrokenInvoker>()));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 5; }));

    const TAPIRequestInvokerResult &apiError = ResultOf(FDelivered, QStringLiteral("error:Too many requests"));
    // A service error counts as irParserFailed even though the answer was read; the parser's error
    // fields are carried in the result.
    EXPECT_EQ(apiError.ResultCode, irParserFailed);
    ASSERT_NE(apiError.APIResponseParserResult, nullptr);
    EXPECT_EQ(apiError.APIResponseParserResult->ResultCode, 1);
    EXPECT_EQ(apiError.APIResponseParserResult->ErrorMessage, QStringLiteral("API error"));
    EXPECT_EQ(apiError.APIResponseParserResult->APIErrorCode, 14);
    EXPECT_EQ(apiError.APIResponseParserResult->APIErrorMessage, QStringLiteral("Too many requests"));

    const TAPIRequestInvokerResult &missing = ResultOf(FDelivered, QStringLiteral("missing"));
    EXPECT_EQ(missing.ResultCode, irHTTPFailed);
    EXPECT_EQ(missing.HTTPRequestResult.ResultCode, hrHTTPError);
    EXPECT_EQ(missing.HTTPRequestResult.ErrorMessage, QStringLiteral("404 Not Found"));
    EXPECT_EQ(missing.APIResponseParserResult, nullptr);

    const TAPIRequestInvokerResult &unreachable = ResultOf(FDelivered, QStringLiteral("unreachable"));
    EXPECT_EQ(unreachable.ResultCode, irHTTPFailed);
    EXPECT_EQ(unreachable.HTTPRequestResult.ResultCode, hrTransportError);
    EXPECT_EQ(unreachable.APIResponseParserResult, nullptr);

    // A parser whose work failed outright never reports success.
    const TAPIRequestInvokerResult &unparsable = ResultOf(FDelivered, QStringLiteral("unparsable"));
    EXPECT_EQ(unparsable.ResultCode, irParserFailed);
    ASSERT_NE(unparsable.APIResponseParserResult, nullptr);
    EXPECT_EQ(unparsable.APIResponseParserResult->ResultCode, prParseFailed);
    EXPECT_EQ(unparsable.APIResponseParserResult->ErrorMessage, QStringLiteral("Unexpected answer"));

    // An invoker whose own work failed outright never reports success either.
    const TAPIRequestInvokerResult &broken = ResultOf(FDelivered, QStringLiteral("broken"));
    EXPECT_EQ(broken.ResultCode, irHTTPFailed);
    EXPECT_EQ(broken.HTTPRequestResult.ResultCode, hrException);
    EXPECT_EQ(broken.HTTPRequestResult.ErrorMessage, QStringLiteral("No parser"));
    EXPECT_EQ(broken.APIResponseParserResult, nullptr);
}

TEST_F(APIRequestManagerTest, StopThreadWaitsNeitherForTheIntervalNorForRunningRequests)
{
    // A 60-second interval keeps the queued requests from starting during the test, so a stop that
    // waited for the interval would block.
    Make(60000);
    FManager->Add(1, Data(QStringLiteral("held")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 1; }));
    // Operations 2 to 4 differ from each other and from 1, so none supersedes another.
    for (std::uint32_t id = 2; id <= 4; ++id)
        FManager->Add(id, Data(QStringLiteral("queued")));

    // Stopped on a thread of its own, so that a stop that waits for the held
    // request fails here instead of blocking the test.
    std::atomic<bool> stopped {false};
    std::thread stopper([&] {
        FManager->StopThread();
        stopped = true;
    });
    // False when StopThread is still blocked once WaitFor gives up.
    const bool stoppedWhileHeld = TestEnvironment::WaitFor([&] { return stopped.load(); });
    // Released and joined either way, so the stopper thread never outlives the test.
    Release();
    stopper.join();
    EXPECT_TRUE(stoppedWhileHeld);
    FManager.reset();

    // The running request still ends; its result finds no manager.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return ThreadedObjectsManager->Count() == 0; }));
    EXPECT_TRUE(FDelivered.empty());
    // Only the held request reached the server; the three queued ones were never sent.
    EXPECT_EQ(FServer.Requests().size(), 1u);
}

TEST_F(APIRequestManagerTest, AWorkerLeftRunningAfterTheObjectsManagerIsGoneStartsNothing)
{
    Make(100);
    FManager->Add(1, Data(QStringLiteral("one")));
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == 1; }));

    // Deleted while the manager still runs; TearDown later deletes nullptr, which does nothing.
    delete ThreadedObjectsManager;
    ThreadedObjectsManager = nullptr;
    FManager->Add(2, Data(QStringLiteral("late")));
    // The worker goes on and starts the request: the start is refused.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Starts() == 2; }));
    FManager->StopThread();
    EXPECT_EQ(Texts(FDelivered), QStringList {QStringLiteral("one")});
    // The refused start sent no HTTP request: the server still saw only "one".
    EXPECT_EQ(FServer.Requests().size(), 1u);
}

TEST_F(APIRequestManagerTest, WithoutAThreadTheExchangeFailsInsteadOfDeadlocking)
{
    // The threads of a request are made in this order: the invoker's, the
    // executor's, the parser's. One of them cannot be made.
    std::atomic<int> made {0};
    std::atomic<int> failing {0};
    TThreadedObjectsManager::SetThreadFactory([&](std::function<void()> Body) {
        if (++made == failing)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(Body));
    });
    const struct
    {
        int Failing;
        TAPIRequestInvokerResultCode Code;
        std::size_t Requests;
    } cases[] = {{1, irHTTPFailed, 0}, {2, irHTTPFailed, 0}, {3, irParserFailed, 1}};

    Make(100);
    std::uint32_t operation = 0;
    for (const auto &c : cases) {
        // The count restarts for each request, so threads made earlier, including any made by
        // Make, do not shift which one fails.
        made = 0;
        failing = c.Failing;
        const std::size_t requestsBefore = FServer.Requests().size();
        // A new operation each time; each case adds exactly one delivery, so FDelivered's size
        // equals operation once this case has delivered.
        FManager->Add(++operation, Data(QStringLiteral("x")));
        ASSERT_TRUE(TestEnvironment::WaitFor([&] { return FDelivered.size() == operation; })) << c.Failing;

        const TDelivery &delivery = FDelivered.back();
        EXPECT_TRUE(delivery.OnInterfaceThread) << c.Failing;
        EXPECT_EQ(delivery.Copy.ResultCode, c.Code) << c.Failing;
        // The failure text is in the HTTP result for the first two cases and in the parser result
        // for the third.
        const QString failure = c.Code == irHTTPFailed ? delivery.Copy.HTTPRequestResult.ErrorMessage
                                                       : delivery.Copy.APIResponseParserResult->ErrorMessage;
        EXPECT_TRUE(failure.startsWith(QStringLiteral("No thread for the work"))) << failure.toStdString();
        if (c.Code == irHTTPFailed) {
            EXPECT_EQ(delivery.Copy.HTTPRequestResult.ResultCode, hrException) << c.Failing;
        }
        EXPECT_EQ(FServer.Requests().size() - requestsBefore, c.Requests) << c.Failing;
    }
}

TEST_F(APIRequestManagerTest, WorkerSleepsWhileTheQueueIsEmptyAndWakesForEachRequest)
{
    using namespace std::chrono_literals;
    // The objects manager and the queue are made after the count starts, so
    // that the reaper and the worker are counted; the test server is not.
    const TNewThreadWakeUps wakeUps;
    delete ThreadedObjectsManager;
    ThreadedObjectsManager = new TThreadedObjectsManager();
    // Interval 0, so any waiting the worker does is for work, not for an interval.
    Make(0);
    // A second with an empty queue must show no wake-ups of the threads counted.
    EXPECT_EQ(wakeUps.Over(1s), 0);

    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
        // Operation 1 both times, but each request is awaited until delivered and every start has
        // ended, so the second supersedes nothing.
        FManager->Add(1, Data(text));
        ASSERT_TRUE(TestEnvironment::WaitFor(
            [&] { return FEnds == int(Starts()) && !FDelivered.empty() && FDelivered.back().Text == text; }, 2s));
    }
    // Once the request threads are gone, only the idle threads remain, and they must stay asleep
    // for another second.
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return ThreadedObjectsManager->Count() == 0; }, 2s));
    EXPECT_EQ(wakeUps.Over(1s), 0);
}
