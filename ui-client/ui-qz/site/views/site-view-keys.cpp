/*
 * Decides when a key press opens an item in a site view and which row it opens, preferring the
 * selected current row over the lowest selected one.
 */
#include "site-view-keys.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>

namespace siteviews {

bool isOpenKey(const QKeyEvent* event)
{
    const int key = event->key();
    // Masking out the keypad bit lets keypad Enter count as unmodified, while Shift, Ctrl or Alt
    // with either key makes this false.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

int rowToOpen(const QItemSelectionModel* selection)
{
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::min_element(rows.cbegin(), rows.cend(),
                            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); })
        ->row();
}

}  // namespace siteviews
