#pragma once
// What the compressor and the decompressor share of the library's frame
// API: the version their contexts are created for, and the form of their
// failure lines.

#include "log.h"

namespace lz4_frame {

inline constexpr const char* kComponent = "default_component";

// The frame API version the contexts are created for.
inline constexpr unsigned kLz4FrameVersion = 100;

}  // namespace lz4_frame

// Every failure line of the LZ4 stream wrappers: level, component and
// source prefix.
#define LZ4_LOG_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, lz4_frame::kComponent, L"[ERROR] lz4-stream(%d): " fmt L"\n", ##__VA_ARGS__)
