/*
 * Shows one offline help page in a read-only browser and keeps navigation within the installed
 * help folder. The constructor resolves the help root, picks a page with findPage and loads it
 * with showFile. Link clicks come back through slotAnchorClicked, which resolves them against
 * m_current_file and passes them to showFile again. showFile loads every page, and it refuses any
 * file whose resolved path lies outside m_help_root. When nothing loads, the browser shows a plain
 * note and m_current_file stays empty, so later link clicks do nothing.
 */
#include "help_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const HelpContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(false);  // every link is checked before it is followed
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::slotAnchorClicked);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    // canonicalFilePath resolves links and is empty when the prefix does not exist; an empty root
    // makes isInsideHelp refuse every path.
    m_help_root = QFileInfo(context.offline_help_prefix).canonicalFilePath();
    const QString page = findPage(context);
    if (page.isEmpty() || !showFile(page, QString())) {
        m_browser->setPlainText(tr("The help is not installed."));
        m_current_file.clear();
    }
}

QString HelpWindow::findPage(const HelpContext& context)
{
    if (context.offline_help_prefix.isEmpty() || context.html_name.isEmpty())
        return QString();
    // Language and page name are single path components; anything else is refused.
    auto component_ok = [](const QString& s) {
        return !s.isEmpty() && !s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\')) &&
               s != QLatin1String(".") && s != QLatin1String("..");
    };
    if (!component_ok(context.html_name))
        return QString();
    QStringList languages;
    if (component_ok(context.language))
        languages << context.language;
    // The user's language is tried first, then the "enu" folder: with language "de" and page
    // "a.html" the paths tried are prefix/de/a.html and then prefix/enu/a.html.
    languages << QStringLiteral("enu");
    for (const QString& language : languages) {
        const QString path = context.offline_help_prefix + QLatin1Char('/') + language +
                             QLatin1Char('/') + context.html_name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    // The browser leaves Escape to its window; a window of its own has no
    // other way out by keyboard than the window manager's.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isWindow()) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HelpWindow::isInsideHelp(const QString& path) const
{
    if (m_help_root.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling such as /help2/x from matching the root /help, and because
    // both sides are canonical a link is judged by where it really points.
    return !canonical.isEmpty() && canonical.startsWith(m_help_root + QLatin1Char('/'));
}

bool HelpWindow::showFile(const QString& path, const QString& fragment)
{
    if (!isInsideHelp(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Relative images and links resolve against the page's own folder.
    m_browser->setSearchPaths({QFileInfo(canonical).absolutePath()});
    m_browser->document()->setMetaInformation(QTextDocument::DocumentUrl,
                                              QUrl::fromLocalFile(canonical).toString());
    m_browser->setHtml(QString::fromUtf8(file.readAll()));
    m_current_file = canonical;
    if (!fragment.isEmpty())
        m_browser->scrollToAnchor(fragment);
    return true;
}

void HelpWindow::slotAnchorClicked(const QUrl& url)
{
    if (m_current_file.isEmpty())
        return;
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        m_browser->scrollToAnchor(url.fragment());
        return;
    }
    const QUrl target = QUrl::fromLocalFile(m_current_file).resolved(url);
    if (!target.isLocalFile())
        return;  // no web or other schemes from the help
    showFile(target.toLocalFile(), target.fragment());
}
