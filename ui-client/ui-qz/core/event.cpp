/*
 * Formats an Event as one debug line of labelled fields: the type as its number, the names and
 * paths lists each in braces, then the flag and destination fields.
 */
#include "event.h"

#include <sstream>

namespace {

// Writes items as "{a, b}, " with the trailing separator already in place for the next label; an
// empty list gives "{}, ".
void writeList(std::ostringstream& out, const std::list<std::string>& items)
{
    out << "{";
    bool first = true;
    for (const std::string& item : items) {
        if (!first)
            out << ", ";
        out << item;
        first = false;
    }
    out << "}, ";
}

}  // namespace

std::string Event::toString() const
{
    std::ostringstream out;
    out << "type: " << static_cast<int>(type) << ", id: " << id << ", parent: " << parent
        << ", site: " << peer_id << ", names: ";
    writeList(out, names);
    out << "paths: ";
    writeList(out, paths);
    out << "source_is_dir: " << (source_is_dir ? 1 : 0) << ", opt_site: " << opt_peer_id
        << ", opt_path: " << opt_path << ", ";
    return out.str();
}
