/*
 * Shows a site's current folder as a row of path buttons and turns a clicked button back into a
 * folder request. The connecter drives the redraws: a new current path, a renamed current folder
 * or a renamed site each go through show. show remembers the name put in front of the path and
 * whether the folder is on the computer. A click is read against those remembered values and sent
 * out, through the connecter, as sigCurrentPathChanged, so a click is read correctly only after a
 * show.
 */
#include "site-button-path-widget.h"

#include <QRegularExpression>

#include "site-connecter.h"
#include "site-display.h"
#include "str_table.h"

SiteButtonPathWidget::SiteButtonPathWidget(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : VexoButtonPath(parent), m_connecter(connecter), m_data(data)
{
    connect(this, &VexoButtonPath::sigUpdatePath, this, &SiteButtonPathWidget::slotPathButtonClicked);
    connect(this, &SiteButtonPathWidget::sigCurrentPathChanged, m_connecter, &SiteConnecter::sigCurrentPathChanged);
    connect(m_connecter, &SiteConnecter::sigUpdateCurrentPath, this, &SiteButtonPathWidget::slotUpdateCurrentPath);
    connect(m_connecter, &SiteConnecter::sigUpdateItem, this, &SiteButtonPathWidget::slotUpdateItem);
    connect(m_connecter, &SiteConnecter::sigChangeSiteName, this, &SiteButtonPathWidget::slotChangeSiteName);
}

QString SiteButtonPathWidget::textForPath(const SiteFolder& folder) const
{
    // Only a non-top folder of peer 0 is the computer's; the top folder and every server folder
    // carry the site name, e.g. peer 0 path "home/a" gives the computer's label, "/home/a".
    const bool computer = !folder.isTop() && folder.peerId() == 0;
    const QString name = computer ? StrTable::LoadStr(StrTable::my_computer) : m_data->m_site_name;
    return name + QLatin1Char('/') + folder.path();
}

void SiteButtonPathWidget::show(const SiteFolder& folder)
{
    m_shown_computer = !folder.isTop() && folder.peerId() == 0;
    m_shown_name = m_shown_computer ? StrTable::LoadStr(StrTable::my_computer) : m_data->m_site_name;
    // A server's names may hold direction controls or line breaks: the
    // buttons show them as marks, while a click still yields the real path.
    QList<Component> components = split(textForPath(folder));
    for (Component& component : components)
        component.label = displayName(component.label);
    refresh(components);
}

void SiteButtonPathWidget::slotUpdateCurrentPath(SiteFolder folder) { show(folder); }

void SiteButtonPathWidget::slotPathButtonClicked(QString text)
{
    QString path;
    // The character just after the shown name, or a null QChar when the text is no longer than the
    // name.
    const QChar after = text.size() > m_shown_name.size() ? text.at(m_shown_name.size()) : QChar();
    // Requiring a separator or the end after the name keeps a name like "srv" from matching
    // "srv2/x". With "srv", "srv/a/b" gives "a/b", and "srv" alone gives an empty path.
    if (!m_shown_name.isEmpty() && text.startsWith(m_shown_name) &&
        (text.size() == m_shown_name.size() || after == QLatin1Char('/') || after == QLatin1Char('\\'))) {
        path = text.mid(m_shown_name.size() + 1);
    } else {
        // Not what we showed: read it the plain way, name up to the first separator.
        const int cut = text.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
        path = cut < 0 ? QString() : text.mid(cut + 1);
    }
    // The peer follows the last show: 0 for the computer, otherwise the site's peer id.
    emit sigCurrentPathChanged(SiteFolder(m_shown_computer ? 0 : m_data->m_peer_id, path));
}

void SiteButtonPathWidget::slotUpdateItem(SiteFolder parent, QString old_name, QString new_name)
{
    // A rename redraws only when the renamed item is the folder now shown, which is then shown
    // under its new name.
    if (parent.child(old_name) != m_data->m_current_path)
        return;
    show(parent.child(new_name));
}

void SiteButtonPathWidget::slotChangeSiteName()
{
    const SiteFolder& current = m_data->m_current_path;
    // The computer's folders do not show the site name, and the top folder is skipped too.
    if (current.isTop() || current.peerId() == 0)
        return;
    show(current);
}
