#pragma once

#include <QString>

#include <list>
#include <string>

#include "paste-rules.h"  // isSameOrInside
#include "site-file-info.h"
#include "site-path.h"

// Drops the entries whose names cannot stand for one item of `folder` ("",
// ".", "..", or holding "/" or NUL) and logs each; returns how many went.
// At the computer's top folder the names are clean absolute paths.
int dropUnusableEntries(SiteFileList& list, const SiteFolder& folder);

// Removes every entry whose name, as UTF-8 bytes, is one of `names`; the
// others keep their order. One pass over the list with a set of the names.
int removeEntriesByName(SiteFileList& list, const std::list<std::string>& names);
