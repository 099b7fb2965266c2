#pragma once

#include <thread>

// Reads the desktop's font configuration on a thread of its own while the
// window is being built: the first text measured would otherwise wait for it
// on the interface thread. Qt takes the same configuration when it comes.
class TFontConfigWarmUp
{
public:
    TFontConfigWarmUp();
    ~TFontConfigWarmUp();
    TFontConfigWarmUp(const TFontConfigWarmUp &) = delete;
    TFontConfigWarmUp &operator=(const TFontConfigWarmUp &) = delete;

private:
    std::thread FThread;
};
