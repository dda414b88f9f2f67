#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

// Id paths name a location in any site: the decimal peer id, ":" and the
// path inside the site (peer 0 is this computer).

// parent + "/" + name, without doubling a trailing "/"; "" gives "/name".
QString combinePath(const QString& parent, const QString& name);
QString combineIdPath(const QString& peer_id, const QString& path);
QString combineIdPath(uint64_t peer_id, const QString& path);
QString combineIdPath(uint64_t peer_id, const std::string& path);  // path in UTF-8
// Cuts at the first ":"; without one, id is the whole input and path empty.
void splitIdPath(const QString& input, QString& id, QString& path);

// One place in a site with its peer and its path kept apart: what a drop,
// a paste or a download hands on to the event it becomes, rather than an id
// path to be cut again.
struct SiteLocation {
    uint64_t peer_id = 0;  // 0: this computer
    QString path;          // in its site, as shown

    // The entry `name` of this folder (combinePath).
    SiteLocation child(const QString& name) const;
};

// A folder a pane can show: its top level (the root entries of its site and
// of the computer) or a folder of one site. The pane, its views, its history,
// its listing cache, the selection records, the user action cache and the
// listing events hold folders in this form; the id path text is made only
// for trace and log lines (toIdPath), and read back (fromIdPath) by tests and
// benches that write folders that way.
class SiteFolder {
public:
    SiteFolder() = default;  // the pane's top level
    SiteFolder(uint64_t peer_id, const QString& path) : m_in_site(true), m_location{peer_id, path} {}
    explicit SiteFolder(const SiteLocation& location) : m_in_site(true), m_location(location) {}

    bool isTop() const { return !m_in_site; }
    // The top folder of a site ("<peer>:"): a server's shares, the computer's disks.
    bool isSiteTop() const { return m_in_site && m_location.path.isEmpty(); }
    // A root list, the top level or a site's top: no file action starts there.
    bool isRootList() const { return isTop() || isSiteTop(); }
    uint64_t peerId() const { return m_location.peer_id; }      // 0 at the top level
    const QString& path() const { return m_location.path; }     // empty at the top level
    const SiteLocation& location() const { return m_location; }

    // The folder of the entry `name` listed here. A root entry at the top
    // level names its site by peer id; at a site's top an entry's name is its
    // whole path (a share, or a disk of the computer by absolute path).
    SiteFolder child(const QString& name) const;
    // True when `other` is this folder or lies below it.
    bool contains(const SiteFolder& other) const;

    // "<peer>:<path>", or "" for the top level.
    QString toIdPath() const;
    // The folder an id path names; "" is the top level, and text without ":"
    // a site's top. Sets *ok false (and gives the top level) when the peer
    // text is no number.
    static SiteFolder fromIdPath(const QString& id_path, bool* ok = nullptr);

    friend bool operator==(const SiteFolder& a, const SiteFolder& b)
    {
        return a.m_in_site == b.m_in_site && a.m_location.peer_id == b.m_location.peer_id &&
               a.m_location.path == b.m_location.path;
    }
    friend bool operator!=(const SiteFolder& a, const SiteFolder& b) { return !(a == b); }
    // Any strict order, for map keys: the top level first, then by peer and path.
    friend bool operator<(const SiteFolder& a, const SiteFolder& b);

private:
    bool m_in_site = false;
    SiteLocation m_location;
};

Q_DECLARE_METATYPE(SiteFolder)

// The local file path of a dropped URL; empty when it is no local file.
QString getPathFromUrl(const QUrl& url);
// The path to use for a transfer: the path itself.
QString resolveSmbPath(const QString& path);
