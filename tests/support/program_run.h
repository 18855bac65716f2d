// Runs a built program as a script would: chosen standard descriptors, an environment
// without the user's settings or desktop bus, and a deadline after which it is killed,
// so that a hang shows as a failed case instead of a stuck suite.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// What one of the program's standard descriptors is.
enum class Stream {
    file,       // a file of the run's own (stdin: the input text)
    closed,     // not open at all when the program starts
    closedPipe, // stdout: a pipe whose reader has already gone
    firstLine,  // stdout: a pipe whose reader takes the first line and goes
    lateReader, // stdout: a pipe whose reader starts only after lateReaderSeconds, then
                // takes everything (a pager the user looks at later)
};

struct RunSetup {
    std::vector<std::string> args; // after the program's name
    std::string input;             // standard input's bytes
    std::string inputPath;         // else the file standard input reads (/dev/zero, say)
    Stream in = Stream::file, out = Stream::file, err = Stream::file;
    std::vector<std::string> env; // NAME=value entries added to the environment
    double deadlineSeconds = 120;
    double lateReaderSeconds = 0;
    // The program's address space in bytes (as prlimit --as sets it; under AddressSanitizer,
    // which needs more, its allocator's limit on resident memory); 0: the test's own.
    unsigned long addressSpaceLimit = 0;
};

struct RunResult {
    bool exited = false;
    int status = -1;     // the exit status when exited
    int signal = 0;      // the signal that ended it otherwise
    bool killed = false; // it passed its deadline
    double seconds = 0;
    std::string out, err;
};

// The program by its name in NAVLOOK_BIN_DIR. Its HOME and XDG_CONFIG_HOME are configHome,
// and XDG_STATE_HOME is unset (the state is under configHome/.local/state).
RunResult runProgram(const std::string& name, const RunSetup& setup, const std::string& configHome);

// The folder for the tests' temporary files: TMPDIR (the run folder's, under ctest), or
// /tmp.
std::string temporaryFolder();

// A fresh folder in temporaryFolder(), removed by the caller with removeFolder.
std::string makeTempFolder(const char* prefix);
void removeFolder(const std::string& path);

} // namespace testsupport
