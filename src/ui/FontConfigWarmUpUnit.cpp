#include "ui/FontConfigWarmUpUnit.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace FontConfigWarmUp {
namespace {

// Joined at the latest when the program ends (a second start that hands over
// to the running player never sets a style).
struct TReader
{
    std::thread Thread;
    ~TReader() { Join(); }
    void Join()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

TReader Reader;

} // namespace

void Start()
{
    if (!Reader.Thread.joinable())
        Reader.Thread = std::thread([] { FcInit(); });
}

void Wait()
{
    Reader.Join();
}

} // namespace FontConfigWarmUp
