#include "platform/TNetworkLibraryLoadUnit.h"

#include "platform/CurlApiUnit.h"

#include <utility>

TNetworkLibraryLoad::TNetworkLibraryLoad() :
      FThread([this] {
          Curl::Api();
          QMetaObject::invokeMethod(
              this, [this] { Loaded(); }, Qt::QueuedConnection);
      })
{
}

TNetworkLibraryLoad::~TNetworkLibraryLoad()
{
    FThread.join();
}

void TNetworkLibraryLoad::WhenLoaded(const QObject &Context, std::function<void()> Work)
{
    if (FLoaded)
        Work();
    else
        FWaiting.push_back({&Context, std::move(Work)});
}

void TNetworkLibraryLoad::Loaded()
{
    FLoaded = true;
    for (const TWork &work : std::exchange(FWaiting, {}))
        if (work.Context)
            work.Run();
}
