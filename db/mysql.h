// The client library binding: opens the MySQL client library by file name at run time
// and keeps one function pointer per entry point, looked up once per load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <mysql.h>

#include "platform/library_loader.h"

// The five unpublished ones get their types from their published signatures. Nothing
// links any of the 57: they are reached only through the variables below.
#include "db/unpublished_entry_points.h"

// The 57 entry points, in the order in which they are looked up.
// clang-format off: one entry a line, which the formatter would fold into a slope
#define NAVLOOK_CLIENT_ENTRY_POINTS(X)                                                             \
    X(mysql_num_rows)                                                                              \
    X(mysql_num_fields)                                                                            \
    X(mysql_eof)                                                                                   \
    X(mysql_fetch_field_direct)                                                                    \
    X(mysql_fetch_fields)                                                                          \
    X(mysql_row_tell)                                                                              \
    X(mysql_field_tell)                                                                            \
    X(mysql_field_count)                                                                           \
    X(mysql_affected_rows)                                                                         \
    X(mysql_insert_id)                                                                             \
    X(mysql_errno)                                                                                 \
    X(mysql_error)                                                                                 \
    X(mysql_info)                                                                                  \
    X(mysql_thread_id)                                                                             \
    X(mysql_character_set_name)                                                                    \
    X(mysql_init)                                                                                  \
    X(mysql_connect)                                                                               \
    X(mysql_change_user)                                                                           \
    X(mysql_real_connect)                                                                          \
    X(mysql_close)                                                                                 \
    X(mysql_select_db)                                                                             \
    X(mysql_query)                                                                                 \
    X(mysql_send_query)                                                                            \
    X(mysql_read_query_result)                                                                     \
    X(mysql_real_query)                                                                            \
    X(mysql_create_db)                                                                             \
    X(mysql_drop_db)                                                                               \
    X(mysql_shutdown)                                                                              \
    X(mysql_dump_debug_info)                                                                       \
    X(mysql_refresh)                                                                               \
    X(mysql_kill)                                                                                  \
    X(mysql_ping)                                                                                  \
    X(mysql_stat)                                                                                  \
    X(mysql_get_server_info)                                                                       \
    X(mysql_get_client_info)                                                                       \
    X(mysql_get_host_info)                                                                         \
    X(mysql_get_proto_info)                                                                        \
    X(mysql_list_dbs)                                                                              \
    X(mysql_list_tables)                                                                           \
    X(mysql_list_fields)                                                                           \
    X(mysql_list_processes)                                                                        \
    X(mysql_store_result)                                                                          \
    X(mysql_use_result)                                                                            \
    X(mysql_options)                                                                               \
    X(mysql_free_result)                                                                           \
    X(mysql_data_seek)                                                                             \
    X(mysql_row_seek)                                                                              \
    X(mysql_field_seek)                                                                            \
    X(mysql_fetch_row)                                                                             \
    X(mysql_fetch_lengths)                                                                         \
    X(mysql_fetch_field)                                                                           \
    X(mysql_escape_string)                                                                         \
    X(mysql_real_escape_string)                                                                    \
    X(mysql_debug)                                                                                 \
    X(mysql_odbc_escape_string)                                                                    \
    X(myodbc_remove_escape)                                                                        \
    X(mysql_thread_safe)
// clang-format on

namespace mysql {

enum TClientLibraryStatus : std::uint8_t {
    clsNotLoaded = 0,
    clsMissing = 1,
    clsIncomplete = 2,
    clsReady = 3,
};

// Written only by LoadClientLibrary and FreeClientLibrary; everyone else reads.
inline platform::LibraryHandle ClientLibraryHandle = nullptr;
inline TClientLibraryStatus ClientLibraryStatus = clsNotLoaded;

// Beyond the 57: entry points that a session calls only where the library has them.
// They count for no status: a library without them is as ready as before, and neither
// MissingEntryPoints nor ClientEntryPointPresent by name speaks of them.
#define NAVLOOK_EXTRA_ENTRY_POINTS(X) X(mysql_sqlstate)

#define NAVLOOK_DECLARE_ENTRY_POINT(name) inline decltype(&::name) name = nullptr;
NAVLOOK_CLIENT_ENTRY_POINTS(NAVLOOK_DECLARE_ENTRY_POINT)
NAVLOOK_EXTRA_ENTRY_POINTS(NAVLOOK_DECLARE_ENTRY_POINT)
#undef NAVLOOK_DECLARE_ENTRY_POINT

inline constexpr int ClientEntryPointCount = 57;

#ifdef _WIN32
inline constexpr const char* DefaultClientLibraryName = "libmysql.dll";
#else
inline constexpr const char* DefaultClientLibraryName = "libmariadb.so.3";
#endif

// Releases any library loaded before, then opens fileName (the default name when null)
// and looks up all 57 names, and the extra ones. Returns clsMissing, clsIncomplete or
// clsReady.
TClientLibraryStatus LoadClientLibrary(const char* fileName = nullptr);

// Releases the library, if any; the status becomes clsNotLoaded.
void FreeClientLibrary();

inline bool ClientLibraryLoaded() {
    return ClientLibraryStatus == clsIncomplete || ClientLibraryStatus == clsReady;
}

// True when the entry point may be called: the status decides first, then the variable.
template <class Function>
requires std::is_function_v<Function>
bool ClientEntryPointPresent(Function* entryPoint) {
    return ClientLibraryLoaded() && entryPoint != nullptr;
}

// The same question asked by exported name; false for a name that is not one of the 57.
bool ClientEntryPointPresent(std::string_view name);

// The names of the 57 that the loaded library lacks, in their look-up order; none when
// the library is ready or not loaded at all.
std::vector<std::string_view> MissingEntryPoints();

// The library file that LoadClientLibrary was last asked for, the file that the loader
// found, and the status: "libmariadb.so.3 (/usr/lib/...): ready", or with the loader's
// reason for a file that it did not open: "/etc/passwd: missing (invalid ELF header)".
// Of the entry points the library lacks, those that called says the program calls make
// it incomplete; the others are named as ones it never calls (all count as called
// without it).
std::string ClientLibraryReport(bool (*called)(std::string_view name) = nullptr);

} // namespace mysql
