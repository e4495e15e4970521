#include "framework/run/run_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/diagnostics_stream.h"
#include "framework/diagnostics/exit_codes.h"
#include "framework/text/stream_scan.h"

namespace fs = std::filesystem;

namespace {

// The run that the free functions below report to, not owned. While it is null they note nothing
// and give paths back unchanged.
RunFiles* currentRun = nullptr;

// "a.asc", "./a.asc" and "x/../a.asc" give one key.
std::string lexicalKey(const std::string& path) {
    // The error_code overload does not throw on a file system error; the path is then normalised
    // as it was given. Symbolic links are not followed, so the key also works for files that do
    // not exist yet.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// The folder that holds `path`: "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    // For "/a.asc" the part before the slash would be empty, hence the root itself. "out/a.asc"
    // gives "out".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

RunFiles::RunFiles(DiagnosticsStream* diagnostics) : diagnostics_(diagnostics) {}

RunFiles::~RunFiles() {
    if (settingUp_) keepRecords();
    removeStandIns();
    // Another run may have become current since; its registration must stay.
    if (currentRun == this) currentRun = nullptr;
}

void RunFiles::makeCurrent() { currentRun = this; }

RunFiles* RunFiles::current() { return currentRun; }

// stat follows symbolic links, so a link and its target, like two hard links, give the same pair.
// An empty path or a failed stat leaves exists false, and callers must test that before they
// compare numbers.
RunFiles::Identity RunFiles::identityOf(const std::string& path) {
    Identity identity;
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0) return identity;
    identity.device = static_cast<unsigned long long>(status.st_dev);
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    identity.exists = true;
    return identity;
}

void RunFiles::noteInput(const std::string& path, const std::string& role, RunFileKind kind) {
    // In the time loop a part may read back what the run wrote itself.
    if (!settingUp_ && outputKeys_.count(lexicalKey(path)) != 0) return;
    const Identity identity = identityOf(path);
    if (!identity.exists) return;  // its reader reports it; nothing there can be replaced
    const auto same = inputsByIdentity_.equal_range({identity.device, identity.inode});
    // One file is stored once per kind, not once in all: inputAt exempts some kinds, so a file
    // read both as warm start and as something else needs both entries.
    for (auto known = same.first; known != same.second; ++known)
        if (inputs_[known->second].kind == kind) return;
    // The size before push_back is the index of the new entry. Indices stay valid when the vector
    // grows, pointers would not.
    inputsByIdentity_.emplace(std::make_pair(identity.device, identity.inode), inputs_.size());
    inputs_.push_back({path, role, kind, identity, std::string()});
    // The records are written from the start: one named like an input is
    // refused as soon as both are known, whatever fails later.
    if (!settingUp_) return;
    for (const File& output : outputs_)
        if (output.kind == RunFileKind::Record && output.identity.exists && output.identity.device == identity.device &&
            output.identity.inode == identity.inode)
            refuse(output.path, output.role, inputs_.back());
}

void RunFiles::noteGridRead(const void* grid, const std::string& path) {
    // Kept during the set-up only, by address: a grid freed later could pass its address on to
    // another one. A second read into the same grid replaces the path.
    if (grid && settingUp_) gridReads_[grid] = path;
}

std::string RunFiles::gridReadFrom(const void* grid) const {
    const auto read = gridReads_.find(grid);
    return read != gridReads_.end() ? read->second : std::string();
}

// Marks an input that the output of the given role may replace; inputAt compares the roles
// exactly. The input must have been noted before, otherwise there is nothing to mark.
void RunFiles::allowEndState(const std::string& path, const std::string& role) {
    const Identity identity = identityOf(path);
    if (!identity.exists) return;
    const auto same = inputsByIdentity_.equal_range({identity.device, identity.inode});
    for (auto known = same.first; known != same.second; ++known) inputs_[known->second].endStateOf = role;
}

void RunFiles::claim(const std::string& key, const std::string& path, const std::string& role,
                     const std::string& owner) {
    if (owner.empty()) return;
    // emplace leaves an existing claim as it is, so the first owner keeps the file and may open it
    // again. If "A" holds "out/q.txt" and "B" then names "./out/q.txt", both have one key and B is
    // refused. An empty owner claims nothing.
    const auto [claimed, first] = claims_.emplace(key, Claim{path, role, owner});
    if (first || claimed->second.owner == owner) return;
    refused_ = true;
    failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output file ", path, " (", role,
                  ") is also the output file ", claimed->second.path, " (", claimed->second.role,
                  ") of this run: two outputs never share a file, one would replace the other; give one of them "
                  "another name or folder");
}

void RunFiles::noteOutput(const std::string& path, const std::string& role, RunFileKind kind,
                          const std::string& owner) {
    if (path.empty()) return;
    const std::string key = lexicalKey(path);
    claim(key, path, role, owner);
    // Listed once per path and role, because the exemption in inputAt goes by role. The claim
    // above comes first, so a repeated name is still checked for a second owner.
    if (!outputsByRole_.insert(key + '\n' + role).second) return;
    outputKeys_.insert(key);
    const bool record = kind == RunFileKind::Record;
    // noteInput compares records with inputs noted later and needs their identity. For other kinds
    // inputAt looks it up when the check is made.
    outputs_.push_back({path, role, kind, record ? identityOf(path) : Identity{}, std::string()});
    if (!record || !settingUp_) return;
    if (const File* input = inputAt(path, role, kind)) refuse(path, role, *input);
}

// Finds an input that writing to the path would replace, or null. The identity is taken at the
// time of the call, so an output name that links to an input is found too.
const RunFiles::File* RunFiles::inputAt(const std::string& path, const std::string& role, RunFileKind kind) const {
    const Identity identity = identityOf(path);
    if (!identity.exists) return nullptr;
    const auto same = inputsByIdentity_.equal_range({identity.device, identity.inode});
    for (auto known = same.first; known != same.second; ++known) {
        const File& input = inputs_[known->second];
        // A warm-start output may replace a warm-start input; the same file noted under another
        // kind still counts.
        if (kind == RunFileKind::WarmStart && input.kind == RunFileKind::WarmStart) continue;
        if (!input.endStateOf.empty() && input.endStateOf == role) continue;
        return &input;
    }
    return nullptr;
}

bool RunFiles::isDiagnosticsFile(const std::string& path) const {
    return diagnostics_ && lexicalKey(path) == lexicalKey(diagnostics_->fileName());
}

void RunFiles::refuse(const std::string& path, const std::string& role, const File& input) {
    // Set before failWithEntry, which does not come back here; keepRecords then adds no warning of
    // its own.
    refused_ = true;
    // The refusal reaches the console only: the file would be the input.
    if (isDiagnosticsFile(path)) diagnostics_->discardFile();
    failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output file ", path, " (", role,
                  ") would replace the input file ", input.path, " (", input.role,
                  ") of this run: an output never overwrites an input; give one of them another name or folder");
}

void RunFiles::requireFolder(const std::string& folder, const std::string& what) const {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output folder ", folder, " (", what,
                      ") cannot be used: ", std::strerror(error), error == ENOENT ? "; create it before the run" : "");
    }
    if (!S_ISDIR(status.st_mode))
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output folder ", folder, " (", what,
                      ") is not a folder");
    // Creating a file in a folder takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output folder ", folder, " (", what,
                      ") cannot be written to: ", std::strerror(error));
    }
}

std::string RunFiles::standInFor(const std::string& path, bool appends) {
    const std::string key = lexicalKey(path);
    const auto known = standIns_.find(key);
    if (known != standIns_.end()) return known->second;
    if (standInFolder_.empty()) {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "korvo-setup-XXXXXX").string();
        if (error) pattern = "/tmp/korvo-setup-XXXXXX";
        // mkdtemp replaces the X characters in the pattern itself, which afterwards holds the real
        // folder name.
        if (!mkdtemp(pattern.data()))
            failWithEntry(diagnostics_, exit_code::kOutputRefused,
                          "FATAL: no temporary folder for the files written at start-up (", pattern,
                          "): ", std::strerror(errno));
        standInFolder_ = pattern;
    }
    // Names are "0", "1", "2" and so on. They stay unique because entries are dropped only
    // together with the folder.
    const std::string standIn = standInFolder_ + "/" + std::to_string(standIns_.size());
    if (appends) {
        std::error_code error;
        if (fs::is_regular_file(path, error)) fs::copy_file(path, standIn, error);
    }
    standIns_.emplace(key, standIn);
    return standIn;
}

std::string RunFiles::readPath(const std::string& path) const {
    if (!settingUp_) return path;
    const auto standIn = standIns_.find(lexicalKey(path));
    return standIn != standIns_.end() ? standIn->second : path;
}

std::string RunFiles::target(const std::string& path, const std::string& role, RunFileKind kind, bool appends,
                             const std::string& owner) {
    if (settingUp_) {
        noteOutput(path, role, kind, owner);
        return standInFor(path, appends);
    }
    const std::string key = lexicalKey(path);
    // Claimed before the shortcut below, so that a second owner is refused for an already known
    // output as well.
    claim(key, path, role, owner);
    if (outputKeys_.count(key) != 0) return path;  // judged at the end of the set-up
    if (const File* input = inputAt(path, role, kind)) refuse(path, role, *input);
    return path;
}

void RunFiles::requireOutputFolder(const std::string& outputFolder) const {
    if (outputFolder.empty()) return;
    // The folder is checked only if the path of some output begins with it; an unused one may be
    // missing.
    for (const File& output : outputs_)
        if (output.path.compare(0, outputFolder.size(), outputFolder) == 0) {
            requireFolder(outputFolder, "DefaultOutputDirectory of [output_interval]");
            return;
        }
}

void RunFiles::finishSetUp() {
    for (const File& output : outputs_) requireFolder(folderOf(output.path), output.role + " " + output.path);
    for (const File& output : outputs_)
        if (const File* input = inputAt(output.path, output.role, output.kind))
            refuse(output.path, output.role, *input);
    // From here readPath and target give real names, and the destructor no longer calls
    // keepRecords.
    settingUp_ = false;
    gridReads_.clear();
    // The standIns_ keys are absolute; copy to the names as the parts gave them.
    std::map<std::string, std::string> written;
    // With several spellings of one file, the first one noted is kept.
    for (const File& output : outputs_) written.emplace(lexicalKey(output.path), output.path);
    for (const auto& [key, standIn] : standIns_) {
        const auto named = written.find(key);
        const std::string& path = named != written.end() ? named->second : key;
        std::error_code error;
        fs::copy_file(standIn, path, fs::copy_options::overwrite_existing, error);
        if (error)
            failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: error creating ", path, ": ",
                          error.message());
    }
    removeStandIns();
    if (diagnostics_) diagnostics_->releaseFile();
}

// Called from the destructor: copy errors go into an error code and are dropped, because an
// exception leaving a destructor ends the program. Only records are rescued; other outputs of a
// failed set-up are not created.
void RunFiles::keepRecords() {
    for (const File& output : outputs_) {
        if (output.kind != RunFileKind::Record) continue;
        if (const File* input = inputAt(output.path, output.role, output.kind)) {
            if (isDiagnosticsFile(output.path)) diagnostics_->discardFile();
            // After a refusal the fatal entry has already named the cause.
            if (!refused_)
                writeEntry(diagnostics_, "WARNING: the output file ", output.path, " (", output.role,
                           ") is not written: it would replace the input file ", input->path, " (", input->role,
                           ") of this run");
            continue;
        }
        const auto standIn = standIns_.find(lexicalKey(output.path));
        if (standIn == standIns_.end()) continue;
        std::error_code error;
        fs::copy_file(standIn->second, output.path, fs::copy_options::overwrite_existing, error);
    }
}

void RunFiles::removeStandIns() {
    if (standInFolder_.empty()) return;
    std::error_code error;
    fs::remove_all(standInFolder_, error);
    // With the name empty, a second call, such as the destructor's after finishSetUp, does
    // nothing.
    standInFolder_.clear();
    standIns_.clear();
}

void noteRunInput(const std::string& path, const std::string& role, RunFileKind kind) {
    if (RunFiles* run = RunFiles::current()) run->noteInput(path, role, kind);
}

void noteRunGridRead(const void* grid, const std::string& path) {
    if (RunFiles* run = RunFiles::current()) run->noteGridRead(grid, path);
}

// Lines count from 1, fields from 0: with firstLine 2 and field 1, the second line "3 g.asc 0"
// yields "g.asc", which fileOf turns into a path. Lines with too few words are passed over.
void noteRunListedInputs(const std::string& listFile, int firstLine, std::size_t field, const std::string& role,
                         const std::function<std::string(const std::string&)>& fileOf) {
    RunFiles* run = RunFiles::current();
    if (!run) return;
    std::ifstream list(listFile, std::ios::binary);
    std::string line;
    for (int number = 1; readLine(list, line); ++number) {
        if (number < firstLine) continue;
        std::istringstream words(line);
        std::string word;
        for (std::size_t i = 0; i <= field && words >> word; ++i)
            if (i == field) run->noteInput(fileOf(word), role);
    }
}

void noteRunDatedInputs(const std::string& name, const std::string& role) {
    RunFiles* run = RunFiles::current();
    if (!run) return;
    const std::string folder = folderOf(name);
    const std::string stem = fs::path(name).filename().string() + "_";
    constexpr std::size_t kDateDigits = 10;  // YYYYMMDDHH
    std::error_code error;
    // A folder that cannot be read sets the error and ends the loop with nothing noted.
    for (fs::directory_iterator file(folder, error), end; !error && file != end; file.increment(error)) {
        const std::string found = file->path().filename().string();
        // For the name "in/wq" the stem is "wq_", so a match has 3 + 10 = 13 characters, the last
        // ten all digits.
        if (found.size() != stem.size() + kDateDigits || found.compare(0, stem.size(), stem) != 0) continue;
        if (found.find_first_not_of("0123456789", stem.size()) != std::string::npos) continue;
        run->noteInput(folder + "/" + found, role);
    }
}

std::string runReadPath(const std::string& path) {
    const RunFiles* run = RunFiles::current();
    return run ? run->readPath(path) : path;
}

// Callers must open the returned path, not the one they passed: during the set-up the two differ.
std::string outputTarget(const std::string& path, const std::string& role, RunFileKind kind, bool appends,
                         const std::string& owner) {
    RunFiles* run = RunFiles::current();
    return run ? run->target(path, role, kind, appends, owner) : path;
}
