#include "site-entry-view-dnd.h"

#include <QScrollBar>

#include "site-connecter.h"
#include "site-list-icon-widget.h"
#include "site-list-widget.h"
#include "site-path.h"
#include "site-table-cells.h"
#include "site-table-widget.h"

namespace {
const QColor kHighlight(QStringLiteral("#E6F5FF"));
// The target's own light colour, with dark text also on a selected row.
const QString kHighlightStyle = QStringLiteral("QWidget { background-color: #E6F5FF; color: #505A64; }");
const QString kPlainStyle = QStringLiteral("QWidget { background-color: transparent; }");
}  // namespace

SiteEntryViewDnd::SiteEntryViewDnd(QAbstractItemView* view, SiteConnecter* connecter, const SiteData* data)
    : SiteViewDnd(view, data)
{
    // A redraw gives the rows other entries, and scrolling gives the rows'
    // widgets to other rows: the highlight would move with them.
    connect(connecter, &SiteConnecter::sigRefreshDetailView, this, &SiteViewDnd::slotCleanDragStyle);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &SiteViewDnd::slotCleanDragStyle);
}

void SiteEntryViewDnd::paintWidgets(const QList<QWidget*>& widgets, bool on)
{
    if (!on) {
        for (const QPointer<QWidget>& widget : m_painted)
            if (widget)
                widget->setStyleSheet(kPlainStyle);
        m_painted.clear();
    }
    for (QWidget* widget : widgets) {
        if (!widget)
            continue;  // a row out of sight has none
        widget->setStyleSheet(on ? kHighlightStyle : kPlainStyle);
        if (on)
            m_painted << widget;
    }
}

DragVerdict SiteEntryViewDnd::decide(bool inner, const DragTarget& target) const
{
    return decideViewDragMove(inner, m_data->m_current_path, target);
}

void SiteEntryViewDnd::dropInner(const DragTarget& target)
{
    SiteLocation folder;
    if (!m_data->m_current_path.isTop() &&
        dropFolder(m_data->m_current_path.location(), target.record.getName(), folder))
        m_drop.dropInnerOnFolder(m_data->m_peer_id, folder);
}

void SiteEntryViewDnd::dropUrls(const QList<QUrl>& urls, const DragTarget& target, DragVerdict verdict)
{
    if (m_data->m_current_path.isTop())
        return;
    SiteLocation folder = m_data->m_current_path.location();
    if (verdict == DragVerdict::Highlight && !dropFolder(folder, target.record.getName(), folder))
        return;
    // A site's top level holds shares or drives, never files of its own.
    if (folder.path.isEmpty())
        return;
    m_drop.dropUrls(m_data->m_peer_id, folder, urls);
}

// ---- details view ---------------------------------------------------------------

SiteTableDnd::SiteTableDnd(SiteTableWidget* view, SiteConnecter* connecter, const SiteData* data)
    : SiteEntryViewDnd(view, connecter, data), m_table(view)
{
    forwardDropsTo(view);
}

SiteItemInfo SiteTableDnd::recordOf(const QModelIndex& index) const { return m_table->recordOfRow(index.row()); }

void SiteTableDnd::paintTarget(const QModelIndex& index, bool on)
{
    const int row = index.row();
    paintWidgets({m_table->nameCell(row), m_table->textCell(row, COL_SIZE), m_table->textCell(row, COL_TYPE),
                  m_table->textCell(row, COL_MTIME)},
                 on);
}

bool SiteTableDnd::pressMayDrag(const QModelIndex& index) const
{
    // Any entry: the press selects it (or keeps the selection it is in),
    // and the move drags that at once.
    return !m_table->isRowHidden(index.row()) && isDraggable(index);
}

void SiteTableDnd::recordSelection() { m_table->updateSelection(); }

// ---- icon view --------------------------------------------------------------------

SiteListDnd::SiteListDnd(SiteListWidget* view, SiteConnecter* connecter, const SiteData* data)
    : SiteEntryViewDnd(view, connecter, data), m_list(view)
{
    forwardDropsTo(view);
}

SiteItemInfo SiteListDnd::recordOf(const QModelIndex& index) const { return m_list->recordOfRow(index.row()); }

void SiteListDnd::paintTarget(const QModelIndex& index, bool on)
{
    if (QListWidgetItem* item = m_list->item(index.row()))
        item->setBackground(QBrush(on ? kHighlight : QColor(Qt::transparent)));
    // The tile covers the item: it shows the highlight too.
    paintWidgets({m_list->tileOfRow(index.row())}, on);
}

bool SiteListDnd::pressMayDrag(const QModelIndex& index) const
{
    // Only an entry selected before the press: a press elsewhere selects,
    // and a move draws the rubber band.
    return isSelectedRow(index) && isDraggable(index);
}

void SiteListDnd::recordSelection() { m_list->updateSelection(); }
