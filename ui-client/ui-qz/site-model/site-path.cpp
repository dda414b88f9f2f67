/*
 * Builds and parses the id-path form: a decimal peer id, a colon, and a folder path. It also
 * models a pane folder as either the root list of sites or a location inside one site.
 * SiteFolder::child walks down, contains tests ancestry, operator< orders folders, and toIdPath
 * and fromIdPath turn folders into and out of text.
 */
#include "site-path.h"

#include <QRegularExpression>

namespace {

// Reads a decimal peer id; false when the text is not one.
bool parsePeerId(const QString& text, uint64_t& peer_id)
{
    // The pattern allows only 1 to 20 ASCII digits, with no sign or spaces. toULongLong then
    // rejects 20-digit values above 18446744073709551615.
    static const QRegularExpression digits("\\A[0-9]{1,20}\\z");
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    qulonglong value = text.toULongLong(&ok);
    if (!ok)
        return false;
    peer_id = value;
    return true;
}

}  // namespace

QString combinePath(const QString& parent, const QString& name)
{
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

QString combineIdPath(const QString& peer_id, const QString& path)
{
    return peer_id + QLatin1Char(':') + path;
}

QString combineIdPath(uint64_t peer_id, const QString& path)
{
    return QString::number(peer_id) + QLatin1Char(':') + path;
}

QString combineIdPath(uint64_t peer_id, const std::string& path)
{
    return combineIdPath(peer_id, QString::fromUtf8(path.data(), static_cast<int>(path.size())));
}

void splitIdPath(const QString& input, QString& id, QString& path)
{
    // Splits at the first colon, so "7:C:/x" gives id "7" and path "C:/x". With no colon, the
    // whole input is the id.
    const int colon = input.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        id = input;
        path.clear();
        return;
    }
    id = input.left(colon);
    path = input.mid(colon + 1);
}

SiteLocation SiteLocation::child(const QString& name) const
{
    return SiteLocation{peer_id, combinePath(path, name)};
}

SiteFolder SiteFolder::child(const QString& name) const
{
    // At the root list a child name must be a peer id; any other name yields the root again.
    if (!m_in_site) {
        uint64_t peer_id = 0;
        return parsePeerId(name, peer_id) ? SiteFolder(peer_id, QString()) : SiteFolder();
    }
    if (m_location.path.isEmpty())
        return SiteFolder(m_location.peer_id, name);
    return SiteFolder(m_location.child(name));
}

bool SiteFolder::contains(const SiteFolder& other) const
{
    if (!m_in_site)
        return true;
    if (!other.m_in_site || other.m_location.peer_id != m_location.peer_id)
        return false;
    const QString& mine = m_location.path;
    const QString& theirs = other.m_location.path;
    if (mine.isEmpty() || theirs == mine)
        return true;
    // The trailing slash keeps "/a" from claiming "/ab" while it still contains "/a/b".
    const QString below = mine.endsWith(QLatin1Char('/')) ? mine : mine + QLatin1Char('/');
    return theirs.startsWith(below);
}

QString SiteFolder::toIdPath() const
{
    return m_in_site ? combineIdPath(m_location.peer_id, m_location.path) : QString();
}

SiteFolder SiteFolder::fromIdPath(const QString& id_path, bool* ok)
{
    if (ok)
        *ok = true;
    // Empty text is the root list and counts as parsed.
    if (id_path.isEmpty())
        return SiteFolder();
    SiteLocation location;
    QString id;
    splitIdPath(id_path, id, location.path);
    if (!parsePeerId(id, location.peer_id)) {
        if (ok)
            *ok = false;
        return SiteFolder();
    }
    return SiteFolder(location);
}

bool operator<(const SiteFolder& a, const SiteFolder& b)
{
    // The root list sorts before every site folder.
    if (a.m_in_site != b.m_in_site)
        return !a.m_in_site;
    if (a.m_location.peer_id != b.m_location.peer_id)
        return a.m_location.peer_id < b.m_location.peer_id;
    return a.m_location.path < b.m_location.path;
}

QString getPathFromUrl(const QUrl& url)
{
    return url.toLocalFile();
}

QString resolveSmbPath(const QString& path)
{
    return path;
}
