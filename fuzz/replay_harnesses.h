// The harnesses that the replay program fuzz_replay holds (the list is made
// by fuzz/CMakeLists.txt from its list of harnesses).
#ifndef KORVO_FUZZ_REPLAY_HARNESSES_H
#define KORVO_FUZZ_REPLAY_HARNESSES_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReplayHarness {
    const char* name;
    int (*testOneInput)(const std::uint8_t* data, std::size_t size);
};

const std::vector<ReplayHarness>& replayHarnesses();

#endif
