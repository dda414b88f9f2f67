#include "client-schema-updater.h"

#include "system-db.h"

// The last step: a file it upgrades is one a new file would be.
static_assert(ClientUpdaterV22::kSourceVersion + 1 == SystemDB::kReleaseVersion,
              "a new release version of the system database needs its upgrade step");

namespace {

// The table is made anew as the system database makes it in a new file, and
// the old rows are copied over: the limits' switches follow the limits, the
// new minimums and download folder start empty.
std::string schemaScript()
{
    return std::string("BEGIN TRANSACTION;ALTER TABLE connection_table RENAME TO connection_table_old;") +
           SystemDB::connectionTableSql() +
           "INSERT INTO connection_table (id, hostname, domain_name, port, username, password, remember_password,    "
           "concurrent, enable_upload_control, max_upload, min_upload, enable_download_control, max_download, "
           "min_download, encrypted, compressed, last_used_time, ssl_allow_untrust, ssl_signature, "
           "download_location)\tSELECT id, hostname, domain_name, port, username, password, remember_password,    "
           "concurrent, (max_upload > 0), max_upload, 0, (max_download > 0), max_download, 0, encrypted, compressed, "
           "last_used_time, ssl_allow_untrust , ssl_signature, ''\tFROM connection_table_old;DROP TABLE IF EXISTS "
           "connection_table_old;END TRANSACTION;";
}

}  // namespace

ClientUpdaterV22::ClientUpdaterV22(const std::string& data_path)
    : ClientSchemaUpdater(data_path, kSourceVersion, schemaScript())
{
}
