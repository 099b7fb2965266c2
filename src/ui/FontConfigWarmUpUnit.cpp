#include "ui/FontConfigWarmUpUnit.h"

#include <QCoreApplication>
#include <QFontDatabase>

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

void StartFontList()
{
    Reader.Join();
    // Over before this application object goes, however soon that is.
    qAddPostRoutine(&Wait);
    Reader.Thread = std::thread([] { (void)QFontDatabase::families(); });
}

void Wait()
{
    Reader.Join();
}

} // namespace FontConfigWarmUp
