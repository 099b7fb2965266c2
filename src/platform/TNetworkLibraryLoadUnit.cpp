#include "platform/TNetworkLibraryLoadUnit.h"

#include "foundation/InterfaceThreadUnit.h"
#include "platform/CurlApiUnit.h"

#include <utility>

TNetworkLibraryLoad::TNetworkLibraryLoad() :
      FThread([self = QPointer<TNetworkLibraryLoad>(this)] {
          Curl::Api();
          // Through the interface thread's own queue, which the thread
          // sanitizer sees; read there only, where this object goes.
          InterfaceThread::Queue([self] {
              if (self)
                  self->Loaded();
          });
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
