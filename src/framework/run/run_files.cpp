#include "framework/run/run_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "framework/diagnostics/diagnostics_entry.h"
#include "framework/diagnostics/exit_codes.h"

namespace fs = std::filesystem;

namespace {

RunFiles* currentRun = nullptr;

// "a.asc", "./a.asc" and "x/../a.asc" give one key.
std::string lexicalKey(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

// The folder that holds `path`: "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

RunFiles::RunFiles(DiagnosticsStream* diagnostics) : diagnostics_(diagnostics) {}

RunFiles::~RunFiles() {
    removeStandIns();
    if (currentRun == this) currentRun = nullptr;
}

void RunFiles::makeCurrent() { currentRun = this; }

RunFiles* RunFiles::current() { return currentRun; }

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
    for (const File& input : inputs_)
        if (input.identity.device == identity.device && input.identity.inode == identity.inode && input.kind == kind)
            return;
    inputs_.push_back({path, role, kind, identity, std::string()});
}

void RunFiles::noteGridRead(const void* grid, const std::string& path) {
    if (grid && settingUp_) gridReads_[grid] = path;
}

std::string RunFiles::gridReadFrom(const void* grid) const {
    const auto read = gridReads_.find(grid);
    return read != gridReads_.end() ? read->second : std::string();
}

void RunFiles::allowEndState(const std::string& path, const std::string& role) {
    const Identity identity = identityOf(path);
    if (!identity.exists) return;
    for (File& input : inputs_)
        if (input.identity.device == identity.device && input.identity.inode == identity.inode) input.endStateOf = role;
}

void RunFiles::noteOutput(const std::string& path, const std::string& role, RunFileKind kind) {
    if (path.empty()) return;
    const std::string key = lexicalKey(path);
    if (!outputsByRole_.insert(key + '\n' + role).second) return;
    outputKeys_.insert(key);
    outputs_.push_back({path, role, kind, Identity{}, std::string()});
}

const RunFiles::File* RunFiles::inputAt(const std::string& path, const std::string& role, RunFileKind kind) const {
    const Identity identity = identityOf(path);
    if (!identity.exists) return nullptr;
    for (const File& input : inputs_) {
        if (input.identity.device != identity.device || input.identity.inode != identity.inode) continue;
        if (kind == RunFileKind::WarmStart && input.kind == RunFileKind::WarmStart) continue;
        if (!input.endStateOf.empty() && input.endStateOf == role) continue;
        return &input;
    }
    return nullptr;
}

void RunFiles::refuse(const std::string& path, const std::string& role, const File& input) const {
    failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output file ", path, " (", role,
                  ") would replace the input file ", input.path, " (", input.role,
                  ") of this run: an output never overwrites an input; give one of them another name or folder");
}

void RunFiles::requireFolder(const std::string& folder, const std::string& what) const {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) {
        const int error = errno;
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output folder ", folder, " (", what,
                      ") cannot be used: ", std::strerror(error), error == ENOENT ? "; create it before the run" : "");
    }
    if (!S_ISDIR(status.st_mode))
        failWithEntry(diagnostics_, exit_code::kOutputRefused, "FATAL: the output folder ", folder, " (", what,
                      ") is not a folder");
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
        if (!mkdtemp(pattern.data()))
            failWithEntry(diagnostics_, exit_code::kOutputRefused,
                          "FATAL: no temporary folder for the files written at start-up (", pattern,
                          "): ", std::strerror(errno));
        standInFolder_ = pattern;
    }
    const std::string standIn = standInFolder_ + "/" + std::to_string(standIns_.size());
    if (appends) {
        std::error_code error;
        if (fs::is_regular_file(path, error)) fs::copy_file(path, standIn, error);
    }
    standIns_.emplace(key, standIn);
    return standIn;
}

std::string RunFiles::target(const std::string& path, const std::string& role, RunFileKind kind, bool appends) {
    if (settingUp_) {
        noteOutput(path, role, kind);
        return standInFor(path, appends);
    }
    if (outputKeys_.count(lexicalKey(path)) != 0) return path;  // judged at the end of the set-up
    if (const File* input = inputAt(path, role, kind)) refuse(path, role, *input);
    return path;
}

void RunFiles::requireOutputFolder(const std::string& outputFolder) const {
    if (outputFolder.empty()) return;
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
    settingUp_ = false;
    gridReads_.clear();
    // The standIns_ keys are absolute; copy to the names as the parts gave them.
    std::map<std::string, std::string> written;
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
}

void RunFiles::removeStandIns() {
    if (standInFolder_.empty()) return;
    std::error_code error;
    fs::remove_all(standInFolder_, error);
    standInFolder_.clear();
    standIns_.clear();
}

void noteRunInput(const std::string& path, const std::string& role, RunFileKind kind) {
    if (RunFiles* run = RunFiles::current()) run->noteInput(path, role, kind);
}

void noteRunOutput(const std::string& path, const std::string& role) {
    if (RunFiles* run = RunFiles::current()) run->noteOutput(path, role);
}

void noteRunGridRead(const void* grid, const std::string& path) {
    if (RunFiles* run = RunFiles::current()) run->noteGridRead(grid, path);
}

std::string outputTarget(const std::string& path, const std::string& role, RunFileKind kind, bool appends) {
    RunFiles* run = RunFiles::current();
    return run ? run->target(path, role, kind, appends) : path;
}
