/*
 * Prepends "/" when missing: "a/b" gives "/a/b", an empty path "/".
 */
#include "server-path.h"

std::string absoluteServerPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : "/" + path;
}
