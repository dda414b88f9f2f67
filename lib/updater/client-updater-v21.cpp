/*
 * Defines the 21 -> 22 step. Its script runs on the copy in one transaction: it renames
 * connection_table, creates the table with ssl_allow_untrust and ssl_signature, copies the rows
 * with '0' and '' in those columns, then drops the old table.
 */
#include "client-schema-updater.h"

namespace {

// INSERT and SELECT columns pair by position, so last_used_time keeps its value and both new
// columns come last in each list; ON CONFLICT REPLACE keeps only the later of copied rows sharing
// domain_name, username and port.
const char* const kSchemaScript =
    "BEGIN TRANSACTION;ALTER TABLE connection_table RENAME TO connection_table_old;CREATE TABLE IF NOT EXISTS connection_table ( \n"
    "   id                  INTEGER PRIMARY KEY AUTOINCREMENT, \n"
    "   hostname            VARCHAR, \n"
    "   domain_name         VARCHAR, \n"
    "   port                INTEGER, \n"
    "   username            VARCHAR, \n"
    "   password            VARCHAR, \n"
    "   remember_password   INTEGER, \n"
    "   concurrent          INTEGER, \n"
    "   max_upload          INTEGER, \n"
    "   max_download        INTEGER, \n"
    "   encrypted           INTEGER, \n"
    "   compressed          INTEGER, \n"
    "   ssl_allow_untrust   INTEGER, \n"
    "   ssl_signature       TEXT,    \n"
    "   last_used_time      DATETIME DEFAULT (strftime('%s','now')), \n"
    "   UNIQUE (domain_name, username, port) ON CONFLICT REPLACE \n"
    "); \n"
    "INSERT INTO connection_table (id, hostname, domain_name, port, username, password, remember_password, concurrent, max_upload, max_download, encrypted, compressed, last_used_time, ssl_allow_untrust, ssl_signature)\tSELECT id, hostname, domain_name, port, username, password, remember_password, concurrent, max_upload, max_download, encrypted, compressed, last_used_time, '0' , ''\tFROM connection_table_old;DROP TABLE IF EXISTS connection_table_old;END TRANSACTION;";

}  // namespace

ClientUpdaterV21::ClientUpdaterV21(const std::string& data_path)
    : ClientSchemaUpdater(data_path, 21, kSchemaScript)
{
}
