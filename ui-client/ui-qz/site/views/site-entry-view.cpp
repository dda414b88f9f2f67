#include "site-entry-view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>

#include "site-view-dnd.h"
#include "site-view-keys.h"

template <class View, class Item>
SiteEntryView<View, Item>::SiteEntryView(SiteConnecter* connecter, const SiteData* data, QWidget* parent)
    : View(parent), m_connecter(connecter), m_data(data)
{
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotAssignEventId(unsigned int id)
{
    siteviews::markEventRecords(m_item_infos, m_pending_mkdir_item, id, m_data->m_current_path);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotClearItemEventId(unsigned int id)
{
    siteviews::clearEventRecords(m_item_infos, id);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotRemoveItemWithEventId(unsigned int id)
{
    siteviews::removeEventRows(
        m_item_infos, id, [this](int row) { return keyOfRow(row); }, [this] { return shownRowCount(); },
        [this](int row) { removeShownRow(row); });
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotUpdateItem(SiteFolder parent, QString old_name, QString new_name)
{
    if (parent != m_data->m_current_path)
        return;
    const bool blocked = this->blockSignals(true);
    const int row = siteviews::renameRecord(
        m_item_infos, shownRowCount(), [this](int r) { return keyOfRow(r); }, old_name, new_name);
    if (row >= 0) {
        m_kept_selection.rename(old_name, new_name);
        renameShownRow(row, new_name);
    }
    this->blockSignals(blocked);
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotChangeSiteName()
{
    if (m_data->m_current_path.isTop())
        refreshView();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotUpdateCutStatus()
{
    updateOpacityEffect();
}

template <class View, class Item>
void SiteEntryView<View, Item>::slotCleanDragStyle()
{
    m_dnd->slotCleanDragStyle();
}

template <class View, class Item>
void SiteEntryView<View, Item>::focusInEvent(QFocusEvent* event)
{
    updateSelection();
    View::focusInEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::keyPressEvent(QKeyEvent* event)
{
    if (!m_editing && siteviews::isOpenKey(event)) {
        const int row = siteviews::rowToOpen(this->selectionModel());
        if (row >= 0)
            opened(m_item_infos.value(keyOfRow(row)));
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && !this->indexAt(event->pos()).isValid())
        this->clearSelection();
    View::mousePressEvent(event);
}

template <class View, class Item>
void SiteEntryView<View, Item>::forgetRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        Item* key = keyOfRow(row);
        releaseRowWidgets(row);
        m_item_infos.remove(key);
        if (m_edit_item == key)
            m_edit_item = nullptr;
        if (m_pending_mkdir_item == key)
            m_pending_mkdir_item = nullptr;
    }
}

// The two views.
template class SiteEntryView<QListWidget, QListWidgetItem>;
template class SiteEntryView<QTableWidget, QTableWidgetItem>;
