#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qm_test {

// What liblz4's own frame decoder makes of a wire: the yardstick our
// coders are held to.
struct LibraryDecoding {
    std::string plain;
    size_t taken = 0;    // bytes of the wire the decoder read
    bool ended = false;  // the last frame's end (and its checksum, if any) was read
    std::string error;   // the library's error name; empty when none
};

// One frame, the wire given whole in one call, with room for `room` bytes.
LibraryDecoding decodeWithLibrary(const std::string& wire, size_t room);

// Any run of frames (skippable ones too), taken a block's room at a time
// until the wire ends at a frame's end or the decoder stops.
LibraryDecoding decodeFramesWithLibrary(const std::string& wire);

// One frame's blocks in order, read from their size fields: whether each
// is stored, and the bytes it carries. Stops at the end mark or where the
// wire ends.
struct FrameBlock {
    bool stored = false;
    size_t length = 0;
};
std::vector<FrameBlock> frameBlocks(const std::string& wire);

// The kinds of the blocks of a wire's frames in order: 'S' stored, 'C'
// compressed.
std::string blockKinds(const std::string& wire);

// A wire of frames cut into its frames, each from its magic number to the
// end of its end mark (and content checksum); the last one as far as the
// wire goes.
std::vector<std::string> splitFrames(const std::string& wire);

// The frame's header says its blocks are linked (each may refer to the
// bytes before it).
bool frameLinked(const std::string& frame);

// The frame's compressed blocks that refer to bytes before their own start:
// they decode only with the frame's history.
size_t blocksReferringBack(const std::string& frame);

} // namespace qm_test
