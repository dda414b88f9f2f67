#pragma once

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

// Reads a decimal peer id; false when the text is not one.
bool parsePeerId(const QString& text, uint64_t& peer_id);
// The location an id path names (the pane keeps its folders as id paths);
// false when its peer text is no number.
bool parseIdPath(const QString& id_path, SiteLocation& location);
// The local file path of a dropped URL; empty when it is no local file.
QString getPathFromUrl(const QUrl& url);
// The path to use for a transfer: the path itself.
QString resolveSmbPath(const QString& path);
