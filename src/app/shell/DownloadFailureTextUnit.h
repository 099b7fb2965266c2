#pragma once

#include <QString>

#include <cstdint>

struct TDownloadFailure;

// A size in the active language: "512 bytes", "48 KB", "1.2 MB".
QString SizeText(std::int64_t Bytes);
// Why a download was not kept, in the active language, with the server's or
// the system's own words after it in brackets.
QString DownloadFailureText(const TDownloadFailure &Failure);
