#include "meteo/line_reader.h"

#include <cerrno>
#include <filesystem>
#include <istream>

#include "framework/run/run_files.h"

bool LineReader::open(const std::string& name, std::streamoff offset, int lineNumber) {
    if (in_.is_open()) in_.close();
    in_.clear();
    noteRunInput(name, "station file");
    // A folder opens for reading here, and then holds no line: it is not opened.
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        errno = EISDIR;
        return false;
    }
    errno = 0;
    in_.open(name, std::ios::in | std::ios::binary);
    if (!in_.is_open()) return false;
    in_.seekg(offset, std::ios::beg);
    if (!in_) {
        in_.close();
        return false;
    }
    offset_ = offset;
    nextLine_ = lineNumber;
    return true;
}

bool LineReader::next(std::string& line) {
    line.clear();
    if (!in_.is_open() || !in_.good()) return false;
    std::getline(in_, line);
    if (in_.bad() || (in_.fail() && line.empty())) return false;
    // getline consumed the line end unless the file ended first.
    offset_ += static_cast<std::streamoff>(line.size()) + (in_.eof() ? 0 : 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++nextLine_;
    return true;
}

bool LineReader::close() {
    if (!in_.is_open()) return true;
    in_.clear();
    in_.close();
    return !in_.fail();
}
