// Text that waits on the disk instead of in memory: an unnamed temporary file, gone with
// its descriptor, whatever way the program ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class SpoolFile {
  public:
    // A file in $TMPDIR, or /tmp when that is not set; isOpen says whether one could be
    // made. It has no name in any folder, so nobody else can open it.
    SpoolFile();
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    bool isOpen() const { return FFd >= 0; }
    // Adds bytes at the end; false when not all of them could be written (a full disk).
    bool append(std::string_view bytes);
    // Reads the next size bytes into piece, from the start of the file for the first
    // call; false when the file gave fewer.
    bool readNext(std::string& piece, std::size_t size);

  private:
    int FFd = -1;
    // Where the next readNext starts.
    long long FReadOffset = 0;
};

} // namespace platform
