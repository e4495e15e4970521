// Feeds files to a fuzz harness the way libFuzzer replays a corpus, for a
// build without libFuzzer (GCC, the sanitizer build of CI):
//   fuzz_replay <harness> <corpus directory or input file> ...
// every file named on the command line and every file of every directory
// named, in name order. A fault shows as the sanitizers' report and a failing
// exit; a harness the program does not hold, a path that does not exist or a
// corpus without a file fails too, so that a replay never passes without
// having run anything.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "replay_harnesses.h"

namespace {

bool collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file()) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
        return true;
    }
    if (!std::filesystem::is_regular_file(path, error)) return false;
    files.push_back(path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <harness> <corpus directory or input file> ...\n";
        return 2;
    }
    const std::string name = argv[1];
    const auto& harnesses = replayHarnesses();
    const auto harness =
        std::find_if(harnesses.begin(), harnesses.end(), [&](const ReplayHarness& h) { return name == h.name; });
    if (harness == harnesses.end()) {
        std::cerr << "no harness " << name << "\n";
        return 1;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i)
        if (!collect(argv[i], files)) {
            std::cerr << "no such file or directory: " << argv[i] << "\n";
            return 1;
        }
    if (files.empty()) {
        std::cerr << "no input to replay\n";
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::cerr << "cannot read " << file.string() << "\n";
            return 1;
        }
        std::cout << "replaying " << file.string() << std::endl;
        harness->testOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "replayed " << files.size() << " inputs in " << took.count() << " ms" << std::endl;
    return 0;
}
