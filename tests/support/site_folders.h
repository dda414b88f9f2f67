#pragma once
// Folders and locations in the tests' short notation: "<peer>:<path>", ""
// for a pane's top level, read as the client reads an id path. Header-only:
// the tests that include it link the site model already.
#include <QString>

#include "site-path.h"

namespace qm_test {

inline SiteFolder folderAt(const QString& id_path)
{
    return SiteFolder::fromIdPath(id_path);
}

inline SiteLocation locationAt(const QString& id_path)
{
    return SiteFolder::fromIdPath(id_path).location();
}

}  // namespace qm_test
