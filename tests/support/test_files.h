// Helpers of the tests that write files: a fresh temporary directory per test,
// whole-file reading and writing, counting and replacing text, and comparing a file with a layout in which
// time stamps and build-dependent text are placeholders.
#ifndef KORVO_TESTS_SUPPORT_TEST_FILES_H
#define KORVO_TESTS_SUPPORT_TEST_FILES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvo_test {

class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "korvo_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `content` byte for byte and returns the file's path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::string path = file(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        return path;
    }

private:
    std::string path_;
};

// Changes the working directory for the lifetime of the object.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

// Occurrences of `part` in `text`, each looked for from one character past the
// start of the one before.
inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// `text` with every `from` replaced by `to`.
inline std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// True when text equals the layout, in which "{TIME}" stands for a local time
// stamp such as 2019-12-13T16:38:30 and "{ANY}" for any text within one line.
inline bool matchesLayout(const std::string& text, const std::string& layout) {
    std::string pattern;
    for (std::size_t i = 0; i < layout.size();) {
        if (layout.compare(i, 6, "{TIME}") == 0) {
            pattern += "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}";
            i += 6;
        } else if (layout.compare(i, 5, "{ANY}") == 0) {
            pattern += "[^\\n]*";
            i += 5;
        } else {
            if (std::string("\\^$.|?*+()[]{}").find(layout[i]) != std::string::npos) pattern += '\\';
            pattern += layout[i++];
        }
    }
    return std::regex_match(text, std::regex(pattern));
}

// Layout of the start and the end of every diagnostics file.
inline const char kDiagFileStart[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<Diag version=\"1.2\" xmlns=\"http://www.wldelft.nl/fews/PI\" \n"
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" \n"
    "xsi:schemaLocation=\"http://www.wldelft.nl/fews/PI "
    "http://fews.wldelft.nl/schemas/version1.0/pi-schemas/pi_diag.xsd\">\n"
    "\t<line level=\"3\" description= \"Korvo start at {TIME}\"/>\n";
inline const char kDiagFileEnd[] =
    "\t<line level=\"3\" description= \"Korvo finished at {TIME}\"/>\n"
    "</Diag>\n";

}  // namespace korvo_test

#endif
