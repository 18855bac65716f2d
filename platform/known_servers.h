// The servers' certificates that the searches have met, by host and port, in a file of the
// user's own: a later search to the same server notices a certificate that changed.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// $XDG_STATE_HOME/navlook/known_servers, or ~/.local/state/navlook/known_servers.
std::string knownServersFile();

struct KnownServers {
    // "host:port" to the certificate's SHA-256 ("AB:CD:...", 32 bytes in hex).
    std::map<std::string, std::string> fingerprints;
    // Why the file that is there cannot be trusted; empty when it can (or is not there).
    std::string problem;
};

// The file as it is; a file that is not there knows no server. One that cannot be read,
// that is not a regular file of the user's own with mode 600, that is larger than 1 MiB or
// that holds a line other than "host:port SHA256:..." is never read in part: problem says
// why.
KnownServers readKnownServers(const std::string& path);

// Remembers fingerprint for server, or forgets server when fingerprint is empty. The folder
// is made (mode 700) as needed, and the file is written anew, mode 600, and renamed into
// place, one writer at a time (a server to forget that has no entry changes nothing).
// Empty on success, else why; found tells whether the server had an entry before.
std::string updateKnownServers(const std::string& path, const std::string& server,
                               const std::string& fingerprint, bool* found = nullptr);

// Whether text is a fingerprint as the file holds them.
bool isKnownServerFingerprint(const std::string& text);

} // namespace platform
