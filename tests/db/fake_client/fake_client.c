/* A client library of our own, for what a real server cannot produce on demand:
 * missing entry points, scripted ping answers, results of billions of rows.
 * It exports the interface's names with the installed header's types, answers from a
 * script that the test sets through the fake_* control functions, and logs every call
 * of an interface function, one line each.
 *
 * Built in variants: FAKE_WITHOUT_<NAME> leaves that entry point out. FAKE_VARIANT names
 * the variant in the open/close events that it appends to the file named by
 * FAKE_CLIENT_EVENTS, which shows when the loader really opened and released it.
 * A variant that hides any one name is linked with a version script (see CMakeLists).
 *
 * For a program that cannot call the control functions (navlook-search),
 * FAKE_CLIENT_SYNTHETIC_ROWS=<n> scripts the synthetic result, and the release then adds
 * the event "fetched <rows>": how many rows the program fetched.
 *
 * Plain C on purpose: a C++ library may carry unique symbols that keep it loaded
 * after dlclose, and the release is part of what the tests observe. */
#include <mysql.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "db/unpublished_entry_points.h"

/* Control functions, looked up by the tests. */
void fake_reset(void);
void fake_set(const char* key, unsigned long long value);
void fake_set_pings(const char* answers);
void fake_set_result(unsigned int columns, const char* const* names, unsigned long long rows,
                     const char* const* cells);
const char* fake_call_log(void);
void fake_clear_call_log(void);

/* ---- the call log ---- */

static char* call_log;
static size_t call_log_length;
static size_t call_log_capacity;

__attribute__((format(printf, 1, 2))) static void log_call(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n > sizeof line - 2) n = (int)(sizeof line - 2);
    line[n++] = '\n';
    if (call_log_length + (size_t)n + 1 > call_log_capacity) {
        size_t capacity = call_log_capacity ? call_log_capacity * 2 : 4096;
        while (capacity < call_log_length + (size_t)n + 1)
            capacity *= 2;
        char* grown = realloc(call_log, capacity);
        if (grown == NULL) return;
        call_log = grown;
        call_log_capacity = capacity;
    }
    memcpy(call_log + call_log_length, line, (size_t)n);
    call_log_length += (size_t)n;
    call_log[call_log_length] = '\0';
}

/* A text argument as the log shows it: null, or the bytes between double quotes. */
static const char* shown(const char* text, char* buffer, size_t size) {
    if (text == NULL) return "null";
    snprintf(buffer, size, "\"%s\"", text);
    return buffer;
}

/* ---- the script ---- */

static int connect_succeeds;
static char ping_answers[256];
static size_t ping_position;
static int real_query_answer;
static int store_gives_null;
static unsigned int errno_answer;
static unsigned int field_count_answer;
static unsigned long long affected_rows_answer;
static unsigned long escape_answer_override; /* 0: escape for real */

/* The connection's character set: the library's is the one asked for before connecting;
 * the server's follows it, or stays "gbk" as a server that forces its own would
 * (server_charset 1: until a SET NAMES, 2: whatever the client sends). */
static char library_charset[64];
static char server_charset[64];
static int server_forces_charset;
static int charset_check_pending;

static unsigned int script_columns;
static const char* const* script_names;
static unsigned long long script_rows;
static const char* const* script_cells;
static int script_synthetic; /* rows made up on demand: one column "n", its row number */
/* A synthetic result also answers a search's count (one row: the rows' number) and its
 * limit, as a server would. */
static int count_pending;
static int no_result_pending;
static unsigned long long limit_pending; /* 0: none */
static char count_text[32];
static const char* count_cells[1] = {count_text};
static const char* const count_names[] = {"count(*)"};

void fake_reset(void) {
    free(call_log);
    call_log = NULL;
    call_log_length = call_log_capacity = 0;
    connect_succeeds = 1;
    ping_answers[0] = '\0';
    ping_position = 0;
    real_query_answer = 0;
    store_gives_null = 0;
    errno_answer = 0;
    field_count_answer = 0;
    affected_rows_answer = 0;
    escape_answer_override = 0;
    script_columns = 0;
    script_names = NULL;
    script_rows = 0;
    script_cells = NULL;
    script_synthetic = 0;
    count_pending = 0;
    no_result_pending = 0;
    limit_pending = 0;
    snprintf(library_charset, sizeof library_charset, "utf8mb4");
    snprintf(server_charset, sizeof server_charset, "utf8mb4");
    server_forces_charset = 0;
    charset_check_pending = 0;
}

void fake_set(const char* key, unsigned long long value) {
    if (strcmp(key, "connect") == 0)
        connect_succeeds = value != 0;
    else if (strcmp(key, "real_query") == 0)
        real_query_answer = (int)value;
    else if (strcmp(key, "store_result_null") == 0)
        store_gives_null = value != 0;
    else if (strcmp(key, "errno") == 0)
        errno_answer = (unsigned int)value;
    else if (strcmp(key, "field_count") == 0)
        field_count_answer = (unsigned int)value;
    else if (strcmp(key, "affected_rows") == 0)
        affected_rows_answer = value;
    else if (strcmp(key, "escape_answer") == 0)
        escape_answer_override = (unsigned long)value;
    else if (strcmp(key, "server_charset") == 0)
        server_forces_charset = (int)value;
    else if (strcmp(key, "synthetic_rows") == 0) {
        script_synthetic = 1;
        script_rows = value;
        script_columns = 1;
    } else {
        fprintf(stderr, "fake client: unknown key %s\n", key);
        abort();
    }
}

/* One character per coming ping, '0' for success; after the last, the last repeats. */
void fake_set_pings(const char* answers) {
    snprintf(ping_answers, sizeof ping_answers, "%s", answers);
    ping_position = 0;
}

/* The cells are row by row, columns * rows pointers; a null pointer is an SQL NULL.
 * The test keeps names and cells alive while results made from them live. */
void fake_set_result(unsigned int columns, const char* const* names, unsigned long long rows,
                     const char* const* cells) {
    script_synthetic = 0;
    script_columns = columns;
    script_names = names;
    script_rows = rows;
    script_cells = cells;
}

const char* fake_call_log(void) {
    return call_log ? call_log : "";
}

void fake_clear_call_log(void) {
    call_log_length = 0;
    if (call_log) call_log[0] = '\0';
}

/* ---- handles and results ---- */

struct fake_result {
    unsigned int columns;
    unsigned long long rows;
    unsigned long long cursor;
    const char* const* cells;
    int synthetic;
    MYSQL_FIELD* fields;
    char synthetic_text[32];
    char* synthetic_row[1];
};

static const char* const synthetic_names[] = {"n"};

static MYSQL_FIELD* make_fields(unsigned int columns, const char* const* names) {
    MYSQL_FIELD* fields = calloc(columns ? columns : 1, sizeof(MYSQL_FIELD));
    for (unsigned int i = 0; i < columns && fields; ++i) {
        /* Every other member holds a different text, so that reading the wrong member or
         * the wrong stride shows as a wrong name. */
        fields[i].name = (char*)names[i];
        fields[i].org_name = "org-name";
        fields[i].table = "table";
        fields[i].org_table = "org-table";
        fields[i].db = "db";
        fields[i].catalog = "def";
        fields[i].def = "default";
        fields[i].name_length = (unsigned int)strlen(names[i]);
        fields[i].type = MYSQL_TYPE_VAR_STRING;
    }
    return fields;
}

#define LOG_NAME() log_call("%s", __func__)

/* ---- the interface ---- */

my_ulonglong STDCALL mysql_num_rows(MYSQL_RES* res) {
    LOG_NAME();
    return ((struct fake_result*)res)->rows;
}

unsigned int STDCALL mysql_num_fields(MYSQL_RES* res) {
    LOG_NAME();
    return ((struct fake_result*)res)->columns;
}

my_bool STDCALL mysql_eof(MYSQL_RES* res) {
    LOG_NAME();
    struct fake_result* r = (struct fake_result*)res;
    return r->cursor >= r->rows;
}

MYSQL_FIELD* STDCALL mysql_fetch_field_direct(MYSQL_RES* res, unsigned int fieldnr) {
    LOG_NAME();
    return ((struct fake_result*)res)->fields + fieldnr;
}

MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* res) {
    LOG_NAME();
    return ((struct fake_result*)res)->fields;
}

MYSQL_ROWS* STDCALL mysql_row_tell(MYSQL_RES* res) {
    (void)res;
    LOG_NAME();
    return NULL;
}

unsigned int STDCALL mysql_field_tell(MYSQL_RES* res) {
    (void)res;
    LOG_NAME();
    return 0;
}

unsigned int STDCALL mysql_field_count(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return field_count_answer;
}

my_ulonglong STDCALL mysql_affected_rows(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return affected_rows_answer;
}

my_ulonglong STDCALL mysql_insert_id(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return 0;
}

unsigned int STDCALL mysql_errno(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return errno_answer;
}

const char* STDCALL mysql_error(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return errno_answer != 0 ? "scripted error" : "";
}

/* The state the server sends with its refusal of a login, else the library's own. */
const char* STDCALL mysql_sqlstate(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return errno_answer == 1045 ? "28000" : errno_answer != 0 ? "HY000" : "00000";
}

const char* STDCALL mysql_info(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return NULL;
}

unsigned long STDCALL mysql_thread_id(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return 1;
}

const char* STDCALL mysql_character_set_name(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return library_charset;
}

MYSQL* STDCALL mysql_init(MYSQL* mysql) {
    log_call("mysql_init %s", mysql ? "handle" : "null");
    return mysql ? mysql : calloc(1, sizeof(MYSQL));
}

MYSQL* STDCALL mysql_connect(MYSQL* mysql, const char* host, const char* user, const char* passwd) {
    (void)host, (void)user, (void)passwd;
    LOG_NAME();
    return connect_succeeds ? mysql : NULL;
}

my_bool STDCALL mysql_change_user(MYSQL* mysql, const char* user, const char* passwd,
                                  const char* db) {
    (void)mysql, (void)user, (void)passwd, (void)db;
    LOG_NAME();
    return 1;
}

MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host, const char* user,
                                  const char* passwd, const char* db, unsigned int port,
                                  const char* unix_socket, unsigned long clientflag) {
    char h[256], u[256], p[256], d[256], s[256];
    log_call("mysql_real_connect host=%s user=%s passwd=%s db=%s port=%u socket=%s flags=%lu",
             shown(host, h, sizeof h), shown(user, u, sizeof u), shown(passwd, p, sizeof p),
             shown(db, d, sizeof d), port, shown(unix_socket, s, sizeof s), clientflag);
    snprintf(server_charset, sizeof server_charset, "%s",
             server_forces_charset ? "gbk" : library_charset);
    return connect_succeeds ? mysql : NULL;
}

void STDCALL mysql_close(MYSQL* sock) {
    LOG_NAME();
    free(sock);
}

int STDCALL mysql_select_db(MYSQL* mysql, const char* db) {
    (void)mysql, (void)db;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_query(MYSQL* mysql, const char* q) {
    (void)mysql, (void)q;
    LOG_NAME();
    return real_query_answer;
}

int STDCALL mysql_send_query(MYSQL* mysql, const char* q, unsigned long length) {
    (void)mysql, (void)q, (void)length;
    LOG_NAME();
    return 1;
}

my_bool STDCALL mysql_read_query_result(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_real_query(MYSQL* mysql, const char* q, unsigned long length) {
    (void)mysql;
    log_call("mysql_real_query %.*s", (int)length, q);
    static const char check[] = "select @@character_set_client";
    static const char set_names[] = "SET NAMES ";
    if (length >= sizeof check - 1 && memcmp(q, check, sizeof check - 1) == 0) {
        charset_check_pending = 1;
        return 0;
    }
    if (length > sizeof set_names - 1 && memcmp(q, set_names, sizeof set_names - 1) == 0) {
        /* The library follows the session's own change through session tracking. */
        snprintf(library_charset, sizeof library_charset, "%.*s",
                 (int)(length - (sizeof set_names - 1)), q + sizeof set_names - 1);
        if (server_forces_charset != 2)
            snprintf(server_charset, sizeof server_charset, "%s", library_charset);
        return 0;
    }
    if (script_synthetic) {
        static const char count[] = "select count(*) ";
        static const char limit[] = " limit ";
        count_pending = length >= sizeof count - 1 && memcmp(q, count, sizeof count - 1) == 0;
        /* The statements that open the count's view of the table give no result. */
        no_result_pending = (length > 4 && memcmp(q, "set ", 4) == 0) ||
                            (length > 6 && memcmp(q, "start ", 6) == 0);
        limit_pending = 0;
        for (unsigned long i = 0; i + sizeof limit - 1 < length; ++i)
            if (memcmp(q + i, limit, sizeof limit - 1) == 0)
                limit_pending = strtoull(q + i + sizeof limit - 1, NULL, 10);
    }
    return real_query_answer;
}

int STDCALL mysql_create_db(MYSQL* mysql, const char* db) {
    (void)mysql, (void)db;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_drop_db(MYSQL* mysql, const char* db) {
    (void)mysql, (void)db;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_shutdown(MYSQL* mysql, enum mysql_enum_shutdown_level shutdown_level) {
    (void)mysql, (void)shutdown_level;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_dump_debug_info(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_refresh(MYSQL* mysql, unsigned int refresh_options) {
    (void)mysql, (void)refresh_options;
    LOG_NAME();
    return 1;
}

int STDCALL mysql_kill(MYSQL* mysql, unsigned long pid) {
    (void)mysql, (void)pid;
    LOG_NAME();
    return 1;
}

#ifndef FAKE_WITHOUT_MYSQL_PING
int STDCALL mysql_ping(MYSQL* mysql) {
    (void)mysql;
    size_t count = strlen(ping_answers);
    char answer = '0';
    if (count > 0) answer = ping_answers[ping_position < count ? ping_position : count - 1];
    ++ping_position;
    log_call("mysql_ping %c", answer);
    return answer == '0' ? 0 : 1;
}
#endif

char* STDCALL mysql_stat(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return NULL;
}

char* STDCALL mysql_get_server_info(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return NULL;
}

const char* STDCALL mysql_get_client_info(void) {
    LOG_NAME();
    return "fake";
}

char* STDCALL mysql_get_host_info(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return NULL;
}

unsigned int STDCALL mysql_get_proto_info(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return 10;
}

MYSQL_RES* STDCALL mysql_list_dbs(MYSQL* mysql, const char* wild) {
    (void)mysql, (void)wild;
    LOG_NAME();
    return NULL;
}

MYSQL_RES* STDCALL mysql_list_tables(MYSQL* mysql, const char* wild) {
    (void)mysql, (void)wild;
    LOG_NAME();
    return NULL;
}

MYSQL_RES* STDCALL mysql_list_fields(MYSQL* mysql, const char* table, const char* wild) {
    (void)mysql, (void)table, (void)wild;
    LOG_NAME();
    return NULL;
}

MYSQL_RES* STDCALL mysql_list_processes(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return NULL;
}

static const char* const charset_names[] = {"@@character_set_client", "@@character_set_connection",
                                            "@@character_set_results"};
static const char* charset_cells[3];

/* The scripted result, for both ways of reading it: the fake sends nothing, so reading
 * as it arrives and storing first give the same rows. */
static MYSQL_RES* scripted_result(void) {
    if (charset_check_pending) {
        charset_check_pending = 0;
        struct fake_result* r = calloc(1, sizeof *r);
        if (r == NULL) return NULL;
        for (int i = 0; i < 3; ++i)
            charset_cells[i] = server_charset;
        r->columns = 3;
        r->rows = 1;
        r->cells = charset_cells;
        r->fields = make_fields(3, charset_names);
        return (MYSQL_RES*)r;
    }
    if (store_gives_null) return NULL;
    if (no_result_pending) {
        no_result_pending = 0;
        return NULL;
    }
    struct fake_result* r = calloc(1, sizeof *r);
    if (r == NULL) return NULL;
    if (count_pending) {
        count_pending = 0;
        snprintf(count_text, sizeof count_text, "%llu", script_rows);
        r->columns = 1;
        r->rows = 1;
        r->cells = count_cells;
        r->fields = make_fields(1, count_names);
        return (MYSQL_RES*)r;
    }
    r->columns = script_columns;
    r->rows = limit_pending != 0 && limit_pending < script_rows ? limit_pending : script_rows;
    r->cells = script_cells;
    r->synthetic = script_synthetic;
    r->fields = make_fields(r->columns, script_synthetic ? synthetic_names : script_names);
    return (MYSQL_RES*)r;
}

MYSQL_RES* STDCALL mysql_store_result(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return scripted_result();
}

MYSQL_RES* STDCALL mysql_use_result(MYSQL* mysql) {
    (void)mysql;
    LOG_NAME();
    return scripted_result();
}

int STDCALL mysql_options(MYSQL* mysql, enum mysql_option option, const void* arg) {
    (void)mysql;
    if (option == MYSQL_SET_CHARSET_NAME)
        snprintf(library_charset, sizeof library_charset, "%s", (const char*)arg);
    /* The waits are the options whose value a test reads back. */
    if (option == MYSQL_OPT_CONNECT_TIMEOUT || option == MYSQL_OPT_READ_TIMEOUT ||
        option == MYSQL_OPT_WRITE_TIMEOUT)
        log_call("mysql_options %d %u", (int)option, *(const unsigned int*)arg);
    else
        log_call("mysql_options %d", (int)option);
    return 0;
}

void STDCALL mysql_free_result(MYSQL_RES* result) {
    LOG_NAME();
    struct fake_result* r = (struct fake_result*)result;
    if (r == NULL) return;
    free(r->fields);
    free(r);
}

void STDCALL mysql_data_seek(MYSQL_RES* result, unsigned long long offset) {
    log_call("mysql_data_seek %llu", offset);
    ((struct fake_result*)result)->cursor = offset;
}

MYSQL_ROW_OFFSET STDCALL mysql_row_seek(MYSQL_RES* result, MYSQL_ROW_OFFSET offset) {
    (void)result, (void)offset;
    LOG_NAME();
    return NULL;
}

MYSQL_FIELD_OFFSET STDCALL mysql_field_seek(MYSQL_RES* result, MYSQL_FIELD_OFFSET offset) {
    (void)result, (void)offset;
    LOG_NAME();
    return 0;
}

static unsigned long long rows_fetched;

MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* result) {
    struct fake_result* r = (struct fake_result*)result;
    log_call("mysql_fetch_row %llu", r->cursor);
    if (r->cursor >= r->rows) return NULL;
    ++rows_fetched;
    unsigned long long row = r->cursor++;
    if (r->synthetic) {
        snprintf(r->synthetic_text, sizeof r->synthetic_text, "%llu", row);
        r->synthetic_row[0] = r->synthetic_text;
        return r->synthetic_row;
    }
    return (MYSQL_ROW)(r->cells + row * r->columns);
}

unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* result) {
    (void)result;
    LOG_NAME();
    return NULL;
}

MYSQL_FIELD* STDCALL mysql_fetch_field(MYSQL_RES* result) {
    (void)result;
    LOG_NAME();
    return NULL;
}

static unsigned long escape(char* to, const char* from, unsigned long length) {
    char* out = to;
    for (unsigned long i = 0; i < length; ++i) {
        char c = from[i];
        if (c == '\0') {
            *out++ = '\\';
            *out++ = '0';
        } else {
            if (c == '\'' || c == '"' || c == '\\') *out++ = '\\';
            *out++ = c;
        }
    }
    *out = '\0';
    return (unsigned long)(out - to);
}

unsigned long STDCALL mysql_escape_string(char* to, const char* from, unsigned long from_length) {
    LOG_NAME();
    return escape(to, from, from_length);
}

unsigned long STDCALL mysql_real_escape_string(MYSQL* mysql, char* to, const char* from,
                                               unsigned long length) {
    (void)mysql;
    log_call("mysql_real_escape_string %lu", length);
    unsigned long written = escape(to, from, length);
    return escape_answer_override ? escape_answer_override : written;
}

void STDCALL mysql_debug(const char* debug) {
    (void)debug;
    LOG_NAME();
}

unsigned long STDCALL mysql_odbc_escape_string(
    MYSQL* mysql, char* to, unsigned long to_length, const char* from, unsigned long from_length,
    void* param, char* (*extend_buffer)(void*, char* to, unsigned long* length)) {
    (void)mysql, (void)to, (void)to_length, (void)from, (void)from_length, (void)param,
        (void)extend_buffer;
    LOG_NAME();
    return 0;
}

#ifndef FAKE_WITHOUT_MYODBC_REMOVE_ESCAPE
void STDCALL myodbc_remove_escape(MYSQL* mysql, char* name) {
    (void)mysql, (void)name;
    LOG_NAME();
}
#endif

unsigned int STDCALL mysql_thread_safe(void) {
    LOG_NAME();
    return 1;
}

/* ---- open and release events ---- */

static void append_event(const char* what) {
    const char* path = getenv("FAKE_CLIENT_EVENTS");
    if (path == NULL || *path == '\0') return;
    FILE* events = fopen(path, "a");
    if (events == NULL) return;
    fprintf(events, "%s %s\n", what, FAKE_VARIANT);
    fclose(events);
}

static const char* synthetic_rows_from_environment(void) {
    const char* rows = getenv("FAKE_CLIENT_SYNTHETIC_ROWS");
    return rows != NULL && *rows != '\0' ? rows : NULL;
}

__attribute__((constructor)) static void opened(void) {
    fake_reset();
    append_event("open");
    const char* rows = synthetic_rows_from_environment();
    if (rows != NULL) fake_set("synthetic_rows", strtoull(rows, NULL, 10));
}

__attribute__((destructor)) static void released(void) {
    if (synthetic_rows_from_environment() != NULL) {
        char fetched[64];
        snprintf(fetched, sizeof fetched, "fetched %llu", rows_fetched);
        append_event(fetched);
    }
    append_event("close");
    free(call_log);
    call_log = NULL;
    call_log_length = call_log_capacity = 0;
}
