/* A file that whoever sets the environment or answers in the server's place would have
   the client library load as a plugin: loading it runs its constructor, which leaves the
   file named in NAVLOOK_PLANTED_MARKER behind. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void plantedPluginLoaded(void) {
    const char* marker = getenv("NAVLOOK_PLANTED_MARKER");
    if (marker == NULL) return;
    const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}
