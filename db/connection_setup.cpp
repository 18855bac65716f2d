#include "connection_setup.h"

#include "db/mysql.h"

namespace {

// A wait of 0 is the library's own, which is no option set at all.
void setTimeout(MYSQL* handle, mysql_option option, unsigned int seconds) {
    if (seconds != 0) mysql::mysql_options(handle, option, &seconds);
}

bool applyTimeouts(MYSQL* handle, const TConnectionOptions& options) {
    // Without the entry point the library's own waits stay.
    if (!mysql::ClientEntryPointPresent(mysql::mysql_options)) return true;
    setTimeout(handle, MYSQL_OPT_CONNECT_TIMEOUT, options.connectTimeout);
    setTimeout(handle, MYSQL_OPT_READ_TIMEOUT, options.readTimeout);
    setTimeout(handle, MYSQL_OPT_WRITE_TIMEOUT, options.readTimeout);
    return true;
}

bool applyTls(MYSQL*, const TConnectionOptions&) { return true; }

} // namespace

bool applyConnectionOptions(MYSQL* handle, const TConnectionOptions& options) {
    return applyTimeouts(handle, options) && applyTls(handle, options);
}
