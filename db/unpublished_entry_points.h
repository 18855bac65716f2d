/* Five entry points that current client libraries no longer publish, declared with their
 * published signatures. Plain C, so that the tests' stand-in library can share them. */
#ifndef NAVLOOK_UNPUBLISHED_ENTRY_POINTS_H
#define NAVLOOK_UNPUBLISHED_ENTRY_POINTS_H

#include <mysql.h>

#ifdef __cplusplus
extern "C" {
#endif

MYSQL* STDCALL mysql_connect(MYSQL* mysql, const char* host, const char* user, const char* passwd);
int STDCALL mysql_create_db(MYSQL* mysql, const char* db);
int STDCALL mysql_drop_db(MYSQL* mysql, const char* db);
unsigned long STDCALL mysql_odbc_escape_string(
    MYSQL* mysql, char* to, unsigned long to_length, const char* from, unsigned long from_length,
    void* param, char* (*extend_buffer)(void*, char* to, unsigned long* length));
void STDCALL myodbc_remove_escape(MYSQL* mysql, char* name);

#ifdef __cplusplus
}
#endif

#endif
