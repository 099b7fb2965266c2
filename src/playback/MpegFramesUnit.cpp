#include "playback/MpegFramesUnit.h"

#include <array>
#include <cstring>
#include <optional>

namespace MpegFrames {

namespace {

struct THeader
{
    std::int64_t Length; // bytes
    int Samples; // per channel
    int SampleRate;
    int SideInfo; // bytes of side information after the header
};

// Layer III only: every other layer, a free bit rate or a reserved value is no frame here.
std::optional<THeader> ParseHeader(const unsigned char *Bytes)
{
    static constexpr std::array<int, 15> MPEG1Rates {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr std::array<int, 15> MPEG2Rates {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static constexpr std::array<int, 3> SampleRates {44100, 48000, 32000};
    if (Bytes[0] != 0xFF || (Bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (Bytes[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (Bytes[1] >> 1) & 3;
    const int rateIndex = Bytes[2] >> 4;
    const int sampleRateIndex = (Bytes[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || sampleRateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const int sampleRate = SampleRates[std::size_t(sampleRateIndex)] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bitRate = (mpeg1 ? MPEG1Rates : MPEG2Rates)[std::size_t(rateIndex)] * 1000;
    const int samples = mpeg1 ? 1152 : 576;
    const bool mono = (Bytes[3] >> 6) == 3;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::int64_t length = std::int64_t(samples) / 8 * bitRate / sampleRate + ((Bytes[2] >> 1) & 1);
    return THeader {length, samples, sampleRate, sideInfo};
}

// A header here, followed by another where this frame ends (or by the end of
// the data): a chance match inside a frame's data rarely passes both.
std::optional<THeader> FrameAt(const unsigned char *Data, std::size_t Length, std::size_t Offset)
{
    if (Offset + 4 > Length)
        return std::nullopt;
    const auto header = ParseHeader(Data + Offset);
    if (!header)
        return std::nullopt;
    const std::size_t next = Offset + std::size_t(header->Length);
    if (next + 4 <= Length && !ParseHeader(Data + next))
        return std::nullopt;
    return header;
}

// Where the frames begin: after an ID3v2 tag at the start.
std::size_t SkipTag(const unsigned char *Data, std::size_t Length)
{
    if (Length < 10 || std::memcmp(Data, "ID3", 3) != 0)
        return 0;
    const std::size_t size = std::size_t(Data[6] & 0x7F) << 21 | std::size_t(Data[7] & 0x7F) << 14
        | std::size_t(Data[8] & 0x7F) << 7 | std::size_t(Data[9] & 0x7F);
    const bool footer = (Data[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

TSpan Scan(const char *Data, std::size_t Length, std::int64_t Until)
{
    const auto *data = reinterpret_cast<const unsigned char *>(Data);
    TSpan span;
    std::size_t offset = SkipTag(data, Length);
    // Samples at the first frame's rate; a stream keeps its rate.
    std::int64_t samples = 0;
    int sampleRate = 0;
    const auto nanoseconds = [&] { return sampleRate == 0 ? 0 : samples * 1000000000 / sampleRate; };
    while (offset + 4 <= Length) {
        const auto header = FrameAt(data, Length, offset);
        if (!header || (sampleRate != 0 && header->SampleRate != sampleRate)) {
            ++offset; // lost: look for the next frame
            continue;
        }
        if (span.First < 0) {
            span.First = std::int64_t(offset);
            span.End = span.First;
            sampleRate = header->SampleRate;
        }
        if (nanoseconds() >= Until) {
            span.End = std::int64_t(offset);
            break;
        }
        if (offset + std::size_t(header->Length) > Length)
            break;
        samples += header->Samples;
        offset += std::size_t(header->Length);
        span.End = std::int64_t(offset);
    }
    span.Nanoseconds = nanoseconds();
    return span;
}

bool HasSeekHeader(const char *Data, std::size_t Length)
{
    const auto *data = reinterpret_cast<const unsigned char *>(Data);
    const std::size_t start = SkipTag(data, Length);
    std::size_t offset = start;
    while (offset + 4 <= Length && !FrameAt(data, Length, offset))
        ++offset;
    const auto header = offset + 4 <= Length ? ParseHeader(data + offset) : std::nullopt;
    if (!header)
        return false;
    const auto tagAt = [&](std::size_t At, const char *Tag) {
        return offset + At + 4 <= Length && std::memcmp(data + offset + At, Tag, 4) == 0;
    };
    const std::size_t xing = 4 + std::size_t(header->SideInfo);
    return tagAt(xing, "Xing") || tagAt(xing, "Info") || tagAt(36, "VBRI");
}

} // namespace MpegFrames
