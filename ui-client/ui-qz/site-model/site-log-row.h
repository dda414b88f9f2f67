#pragma once

#include <initializer_list>
#include <string>

#include "site-info.h"

// Writes one general-log row for a site: its domain name and user and the
// text arguments in order; the log database stamps the row with the moment
// it stores it (in milliseconds, past 2038). The result is not examined:
// a row that cannot be written does not undo what it records.
void writeSiteLogRow(const SiteInfo& info, int type, std::initializer_list<std::string> paths);
