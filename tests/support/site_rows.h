#pragma once
// The details view's rows as the window tests reach them: by name, and with
// the mouse through the window, as a user's clicks arrive. Header-only: only
// the widget tests include it, and they link the views already.
#include <QPoint>
#include <QString>
#include <QTest>
#include <QWindow>

#include "site-table-widget.h"

namespace qm_test {

// The shown row of the details view that holds `name`; -1 when none does
// (a row the filter hides is not there for the user).
inline int rowNamed(SiteTableWidget* table, const QString& name)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row) && table->recordOfRow(row).getName() == name)
            return row;
    return -1;
}

// The centre of the row's name cell, in the view's viewport.
inline QPoint rowCentre(SiteTableWidget* table, int row)
{
    return table->visualRect(table->model()->index(row, 0)).center();
}

// A double click on the row's name through the window: press, release, then
// a second press that arrives as the double click.
inline void openRow(SiteTableWidget* table, int row)
{
    QTest::mouseDClick(table->window()->windowHandle(), Qt::LeftButton, {},
                       table->viewport()->mapTo(table->window(), rowCentre(table, row)));
}

} // namespace qm_test
