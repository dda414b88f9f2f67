/*
 * Reads named style sheets from files and serves them either raw or with pixel sizes scaled to the
 * screen's DPI. initialize() registers the library's bundled resources, parses every file into
 * sections headed by "@sheet name" lines, scales each section once, and swaps both maps in under
 * the mutex. getSheet() returns a section or an empty string, and records each missing name once
 * for missingNames().
 */
#include "style_manager.h"

#include "dpi_info.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

namespace {

const QString kSheetMarker = QStringLiteral("@sheet ");

// Adds the sections of one file's text to sheets; later sections win.
void parseSheets(const QString& text, QMap<QString, QString>& sheets)
{
    QString name;
    QString body;
    // Called at each new marker and at the end; text before the first marker has no name and is
    // dropped.
    auto flush = [&]() {
        if (!name.isEmpty()) {
            // insert() replaces, so a later section with the same name, in the same file or a
            // later one, wins.
            sheets.insert(name, body.trimmed());
        }
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        // The marker must start the line, followed by one blank: "@sheet button" opens a section
        // "button", while "  @sheet x" is body text.
        if (line.startsWith(kSheetMarker)) {
            flush();
            name = line.mid(kSheetMarker.size()).trimmed();
            body.clear();
            continue;
        }
        if (!name.isEmpty()) {
            body += line;
            body += QLatin1Char('\n');
        }
    }
    flush();
}

}  // namespace

StyleManager* StyleManager::getInstance()
{
    static StyleManager instance;
    return &instance;
}

void registerLibraryPictures()
{
    // A static library's resources register only when asked for by name.
    static const bool registered = [] {
        // The static's initialiser runs only once, so repeated calls do not register the resources
        // again.
        Q_INIT_RESOURCE(vexoqelt);
        return true;
    }();
    Q_UNUSED(registered);
}

int StyleManager::initialize(const QStringList& files)
{
    registerLibraryPictures();
    QMap<QString, QString> raw;
    bool failed = false;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning("StyleManager: cannot read style sheet file \"%s\": %s", qUtf8Printable(path),
                     qUtf8Printable(file.errorString()));
            // An unreadable file is skipped and the others still load, but the call then returns
            // -1.
            failed = true;
            continue;
        }
        parseSheets(QString::fromUtf8(file.readAll()), raw);
    }
    // Scaled once here: the scale of a run does not change.
    const double scale = DPIinfo::getInstance()->getDPI();
    // At scale 1.25, "12px" in a section becomes "15px" here; the raw map keeps "12px".
    QMap<QString, QString> scaled;
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it) {
        scaled.insert(it.key(), DPIinfo::scaleStyleSheet(it.value(), scale));
    }
    QMutexLocker lock(&m_mutex);
    m_raw_sheets = raw;
    m_sheets = scaled;
    // On success the result is the number of distinct sheet names.
    return failed ? -1 : m_sheets.size();
}

QString StyleManager::getSheet(const QString& name, bool unscaled)
{
    QMutexLocker lock(&m_mutex);
    // With unscaled set, the text comes as read from the files.
    const QMap<QString, QString>& sheets = unscaled ? m_raw_sheets : m_sheets;
    const auto it = sheets.constFind(name);
    if (it != sheets.constEnd()) {
        return it.value();
    }
    // Each missing name is warned about once until clearMissingNames().
    if (!m_missing_set.contains(name)) {
        m_missing_set.insert(name);
        m_missing.append(name);
        qWarning("StyleManager: no style sheet \"%s\"", qUtf8Printable(name));
    }
    return QString();
}

QStringList StyleManager::sheetNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_sheets.keys();
}

QStringList StyleManager::missingNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_missing;
}

void StyleManager::clearMissingNames()
{
    QMutexLocker lock(&m_mutex);
    m_missing.clear();
    m_missing_set.clear();
}

QString getStyleSheet(const char* name, bool unscaled)
{
    // A null pointer is looked up as the empty name.
    return StyleManager::getInstance()->getSheet(QString::fromUtf8(name ? name : ""), unscaled);
}

QString getStyleSheet(const QString& name, bool unscaled)
{
    return StyleManager::getInstance()->getSheet(name, unscaled);
}
