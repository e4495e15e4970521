// The files a run reads and the files it writes, so that no output ever
// replaces an input: a statistics file named like a station file, a grid
// output named like the elevation model or a warm-start file named like the
// control file would otherwise destroy the data the run (or the next one)
// depends on.
//
// The readers note every file they open as an input; the writers open their
// files through outputTarget. While the run is set up, names become known
// one part after the other, and several parts already write (statistics and
// table headers, derived grids, grids written once at registration): their
// files are written to stand-ins in a private temporary folder. At the end
// of the set-up (finishSetUp), when every input of the set-up is known, the
// run checks that each output folder exists and that no output is an input,
// and only then copies the stand-ins to their places. From then on every
// file opened for writing is checked at once (the dated names of the time
// loop collide only when the actual name is an input's).
//
// Two names are the same file when they lead to the same file of the file
// system ("./a.asc" and "a.asc", a symbolic or hard link): an input is an
// existing file, so an output collides with it only if the output exists and
// is that file.
//
// No two outputs share a file either: a writer that names its output (its
// `owner`: a table, the grid of an output, the warm-start file, the
// diagnostics file) claims the file for it, and another owner that names the
// same file ("./a.txt" and "a.txt") ends the run with exit 26 naming both,
// at start-up for the names known then. Writers that give no owner (a grid
// file written as the output of a grid, the logs every part appends to, the
// netCDF files several grids share) are judged against the inputs only.
//
// The intern copy of the control file and the diagnostics file are written
// from the start, before any other name is known: the intern copy to a
// stand-in the section readers read (readPath), the diagnostics entries held
// by the diagnostics stream. They are outputs of the same check, made as
// soon as both names are known (the input may be read before the set-up
// ends). Unlike the other outputs they reach their places also when the
// set-up fails, as the record of what went wrong. The files that list files
// name (read in the time loop) are inputs from the start, and every control
// file of the command line is an input of each run.
#ifndef KORVO_FRAMEWORK_RUN_FILES_H
#define KORVO_FRAMEWORK_RUN_FILES_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class DiagnosticsStream;

// The warm-start file is read at the start (from the initial-state folder)
// and written at the end (to the output folder): when both folders are one,
// the end state replaces the start state it continues, which is the file's
// purpose. Only that pair of roles may share a file.
// The diagnostics file and the intern copy of the control file (Record) are
// written also by a set-up that fails.
enum class RunFileKind { Other, WarmStart, Record };

// The owner of the warm-start file: the routing, soil and snow sections are
// one output.
constexpr const char* kWarmStartOwner = "warm-start file";

class RunFiles {
public:
    explicit RunFiles(DiagnosticsStream* diagnostics);
    // Removes the stand-ins that were not copied (a set-up that failed
    // writes nothing but its records), and stops being the current run.
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // The files of this run from now on; the readers and writers reach it
    // through the free functions below.
    void makeCurrent();
    static RunFiles* current();

    // A file the run reads; `role` says what it is ("grid", "station file").
    void noteInput(const std::string& path, const std::string& role, RunFileKind kind = RunFileKind::Other);
    // The grid (its row pointers) was read from `path`; gridReadFrom gives
    // that path, or an empty text.
    void noteGridRead(const void* grid, const std::string& path);
    std::string gridReadFrom(const void* grid) const;
    // The input `path` may be replaced by the outputs of `role`: a grid that
    // writes its end state over the file it read its start state from, as
    // the warm-start file does. Nothing when `path` is no input.
    void allowEndState(const std::string& path, const std::string& role);
    // A file the run writes (already, or later under a name known now);
    // `owner` names the output it belongs to (see above; empty: none).
    void noteOutput(const std::string& path, const std::string& role, RunFileKind kind = RunFileKind::Other,
                    const std::string& owner = std::string());
    // The file to open for writing `path`: a stand-in during the set-up, the
    // path itself afterwards, after it is checked against the inputs (when
    // it was not judged at the end of the set-up). A
    // writer that `appends` finds in a new stand-in what the file holds.
    std::string target(const std::string& path, const std::string& role, RunFileKind kind, bool appends,
                       const std::string& owner = std::string());
    // The file to read for `path`: while the run is set up the stand-in of
    // an output it wrote there (the intern copy of the control file), the
    // path itself otherwise.
    std::string readPath(const std::string& path) const;

    // The output folder of the control file (the DefaultOutputDirectory;
    // none when empty) exists and can be written to, if an output noted so
    // far lies in it. FATAL entry with the reason and exit_code::kOutputRefused
    // otherwise.
    void requireOutputFolder(const std::string& outputFolder) const;
    // End of the set-up: the folder of every output exists and can be
    // written to, no output is an input, then the stand-ins are copied to
    // their places. FATAL entry with the reason and exit_code::kOutputRefused otherwise.
    void finishSetUp();
    bool settingUp() const { return settingUp_; }

private:
    struct Identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool exists = false;
    };
    struct File {
        std::string path;
        std::string role;
        RunFileKind kind;
        Identity identity;
        std::string endStateOf;  // the role of the outputs that may replace it
    };

    static Identity identityOf(const std::string& path);
    // The input that `path` (an output of `kind`) would replace, or null.
    const File* inputAt(const std::string& path, const std::string& role, RunFileKind kind) const;
    bool isDiagnosticsFile(const std::string& path) const;
    [[noreturn]] void refuse(const std::string& path, const std::string& role, const File& input);
    // The file `key` of the output `owner`: refused when another owner has it.
    void claim(const std::string& key, const std::string& path, const std::string& role, const std::string& owner);
    void requireFolder(const std::string& folder, const std::string& what) const;
    std::string standInFor(const std::string& path, bool appends);
    void removeStandIns();
    // A set-up that failed: the records that replace no input known by now
    // reach their places.
    void keepRecords();

    DiagnosticsStream* diagnostics_;
    bool settingUp_ = true;
    bool refused_ = false;  // an output was refused: its FATAL entry names the collision
    std::vector<File> inputs_;
    std::multimap<std::pair<unsigned long long, unsigned long long>, std::size_t> inputsByIdentity_;
    std::vector<File> outputs_;
    std::set<std::string> outputKeys_;     // the outputs noted, judged at the end of the set-up
    std::set<std::string> outputsByRole_;  // key and role of each noted output
    struct Claim {
        std::string path;
        std::string role;
        std::string owner;
    };
    std::map<std::string, Claim> claims_;  // key -> the output that writes it
    std::string standInFolder_;
    std::map<std::string, std::string> standIns_;   // output path -> its stand-in
    std::map<const void*, std::string> gridReads_;  // grid -> the file it was read from
};

// The same for the current run; without one (a part tested on its own)
// nothing is noted and every path is written as it is.
void noteRunInput(const std::string& path, const std::string& role, RunFileKind kind = RunFileKind::Other);
void noteRunGridRead(const void* grid, const std::string& path);
// Every file a list file names is an input of the run from its start, read
// in the time loop or not: the file fileOf gives for the word `field` (from
// 0) of each line from line `firstLine` (from 1) on, where it exists.
void noteRunListedInputs(const std::string& listFile, int firstLine, std::size_t field, const std::string& role,
                         const std::function<std::string(const std::string&)>& fileOf);
// Every existing file "<name>_YYYYMMDDHH" (a grid read anew periodically)
// is an input of the run from its start.
void noteRunDatedInputs(const std::string& name, const std::string& role);
std::string runReadPath(const std::string& path);
std::string outputTarget(const std::string& path, const std::string& role, RunFileKind kind = RunFileKind::Other,
                         bool appends = false, const std::string& owner = std::string());

#endif
