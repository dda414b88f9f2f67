/*
 * Decides whether a server name can stand as one entry inside a folder, and whether it marks an
 * unfinished transfer.
 */
#include "site-entry-name.h"

#include "tmp_name_gen.h"

bool isPlainEntryName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A name holding "/" or a NUL byte would reach past a single entry.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isTransferPartialName(const std::string& name)
{
    return TmpNameGen::isTmpName(name);
}
