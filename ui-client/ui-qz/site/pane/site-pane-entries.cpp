#include "site-pane-entries.h"

#include <QDir>

#include <algorithm>
#include <unordered_set>

#include "log.h"
#include "site-path.h"

namespace {
const char kComponent[] = "site_pane_debug";

}  // namespace

int dropUnusableEntries(SiteFileList& list, const SiteFolder& folder)
{
    // The computer's top level names its folders by absolute path; such a
    // name is usable when it is already clean (no "..", ".", "//" in it).
    const bool computer_top = folder.isSiteTop() && folder.peerId() == 0;
    // The same rule as isPlainEntryName, read on the text as it stands: a
    // clean listing is checked without converting a single name.
    auto unusable = [computer_top](const SiteFileInfo& entry) {
        const QString& name = entry.name;
        if (name.contains(QChar(0)))
            return true;
        if (computer_top)
            return !name.startsWith(QLatin1Char('/')) || QDir::cleanPath(name) != name;
        return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
               name.contains(QLatin1Char('/'));
    };
    // Only a listing that holds such names is copied; a clean one stays shared.
    if (std::none_of(list.cbegin(), list.cend(), unusable))
        return 0;
    const int before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SiteFileInfo& entry) {
                                  if (!unusable(entry))
                                      return false;
                                  QM_LOG(Logger::L_ERR, kComponent,
                                         L"[ERROR] site-widget(%d): entry '%s' of '%s' dropped: not an item name\n",
                                         entry.name.toUtf8().toStdString(), folder.toIdPath().toUtf8().toStdString());
                                  return true;
                              }),
               list.end());
    return before - list.size();
}

int removeEntriesByName(SiteFileList& list, const std::list<std::string>& names)
{
    if (names.empty() || list.isEmpty())
        return 0;
    const std::unordered_set<std::string> gone(names.begin(), names.end());
    const int before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&gone](const SiteFileInfo& entry) {
                                  const QByteArray name = entry.name.toUtf8();
                                  return gone.count(std::string(name.constData(),
                                                                static_cast<size_t>(name.size()))) != 0;
                              }),
               list.end());
    return before - list.size();
}
