#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <thread>
#include <vector>

// Made on the interface thread: loads the network library (Curl::Api) on a
// thread of its own and runs what waits for it on the interface thread once
// it is up, loaded or not. The dynamic loader holds its lock through the
// whole load of libcurl and its two dozen dependencies, and a thread started
// meanwhile waits for it: what starts threads waits here instead of holding
// up the interface thread. Joined when it goes; work that has not run by
// then is dropped.
class TNetworkLibraryLoad : public QObject
{
public:
    TNetworkLibraryLoad();
    ~TNetworkLibraryLoad() override;
    TNetworkLibraryLoad(const TNetworkLibraryLoad &) = delete;
    TNetworkLibraryLoad &operator=(const TNetworkLibraryLoad &) = delete;

    // At once when the load is over, else as soon as it is; not once
    // Context is gone.
    void WhenLoaded(const QObject &Context, std::function<void()> Work);

private:
    void Loaded();

    bool FLoaded = false;
    struct TWork
    {
        QPointer<const QObject> Context;
        std::function<void()> Run;
    };
    std::vector<TWork> FWaiting;
    std::thread FThread;
};
