// A whole run of the example catchment (examples/catchment) over its first
// three days, with every part that a run builds. The input changes the
// example:
//   - its sections: every section of the input (from its "[name]" line to
//     the next one) replaces the example's section of that name, or is added
//     when the example has none; lines before the first section go in front
//     of the control file;
//   - its files: a line "@file <name>" starts a file of the copy (a station
//     file, a list, a grid) that the following bytes replace or add, up to
//     and with the last line end before the next "@file" line, or to the end
//     of the input.
// A reproducer thus holds only what it changes. Sections or names that lead
// outside the scratch directory are skipped (see staysInside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"

namespace {

const char kFileMark[] = "@file ";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The example's files (control file, grids, station data, lists) and an
// empty "output" in the working directory; the control file ends its run
// after 3 January.
std::string copyExample() {
    for (const auto& entry : std::filesystem::directory_iterator(KORVO_EXAMPLE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ctl" || ext == ".asc" || ext == ".txt")
            std::filesystem::copy_file(entry.path(), entry.path().filename());
    }
    std::filesystem::create_directory("output");
    std::string control = fileText("catchment.ctl");
    const std::string year = "31     end day\n12     end month";
    const std::size_t end = control.find(year);
    if (end != std::string::npos) control.replace(end, year.size(), "3      end day\n1      end month");
    return control;
}

bool startsSection(const std::string& text, std::size_t lineStart) {
    return lineStart < text.size() && text[lineStart] == '[';
}

// The end of the section whose header line starts at `at`: the start of the
// next header line, or the end of the text.
std::size_t sectionEnd(const std::string& text, std::size_t at) {
    for (std::size_t line = text.find('\n', at); line != std::string::npos; line = text.find('\n', line + 1))
        if (startsSection(text, line + 1)) return line + 1;
    return text.size();
}

// The input's sections put into the example's control file.
std::string changedControl(std::string control, const std::string& sections) {
    std::size_t first = startsSection(sections, 0) ? 0 : std::string::npos;
    for (std::size_t line = sections.find('\n'); first == std::string::npos && line != std::string::npos;
         line = sections.find('\n', line + 1))
        if (startsSection(sections, line + 1)) first = line + 1;
    if (first == std::string::npos) return sections + control;
    for (std::size_t at = first; at < sections.size();) {
        const std::size_t end = sectionEnd(sections, at);
        std::string section = sections.substr(at, end - at);
        if (section.back() != '\n') section += '\n';
        const std::string header = section.substr(0, section.find_first_of("\r\n"));
        std::size_t found = control.rfind(header, 0) == 0 ? 0 : control.find("\n" + header + "\n");
        if (found != std::string::npos && found != 0) ++found;
        if (found == std::string::npos)
            control += "\n" + section;
        else
            control.replace(found, sectionEnd(control, found) - found, section);
        at = end;
    }
    return sections.substr(0, first) + control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = korvo_fuzz::asText(data, size);
    const std::string nextMark = std::string("\n") + kFileMark;
    const std::size_t markLength = sizeof kFileMark - 1;
    // The sections, then the files, each a name and its bytes.
    std::size_t mark = input.rfind(kFileMark, 0) == 0 ? 0 : input.find(nextMark);
    if (mark != std::string::npos && mark != 0) ++mark;
    const std::string sections = input.substr(0, mark);
    std::vector<std::pair<std::string, std::string>> files;
    while (mark != std::string::npos) {
        const std::size_t nameEnd = std::min(input.find('\n', mark), input.size());
        const std::size_t next = nameEnd < input.size() ? input.find(nextMark, nameEnd) : std::string::npos;
        const std::size_t contentStart = std::min(nameEnd + 1, input.size());
        const std::size_t contentEnd = next == std::string::npos ? input.size() : next + 1;
        files.emplace_back(input.substr(mark + markLength, nameEnd - mark - markLength),
                           input.substr(contentStart, contentEnd - contentStart));
        mark = next == std::string::npos ? std::string::npos : next + 1;
    }
    // The example's own text is trusted ("./" is its input directory); what
    // the input brings must stay inside the scratch directory.
    if (!korvo_fuzz::staysInside(sections)) return 0;
    for (const auto& file : files)
        if (file.first.empty() || file.first.find('/') != std::string::npos || !korvo_fuzz::staysInside(file.first))
            return 0;
    korvo_fuzz::FreshDirectory directory("example_run");
    const std::string control = changedControl(copyExample(), sections);
    try {
        for (const auto& file : files) korvo_fuzz::writeBytes(file.first, file.second);
    } catch (const std::exception&) {
        return 0;  // a name that is no file ("." or a directory of the copy)
    }
    korvo_fuzz::runControlFile(control, false);
    return 0;
}
