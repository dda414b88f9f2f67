/*
 * Builds the layout of a fixed-size filter menu: caption labels, pairs of fields side by side, and
 * one column of rows that ends in a right-aligned Apply/Reset row. layOutFilterMenu puts the
 * column straight onto the menu, adds each row's caption, then its field or its field pair, then
 * its gap, and returns both layouts. Every size passes through scaled.
 */
#include "vexo_filter_menu_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dpi_info.h"
#include "style_manager.h"
#include "vexo_button.h"
#include "vexo_menu.h"

namespace {

int scaled(int pixels)
{
    // Multiplies by the DPI factor and truncates toward zero, e.g. scaled(24) at a factor of 1.25
    // gives 30.
    return static_cast<int>(pixels * DPIinfo::getInstance()->getDPI());
}

}  // namespace

QLabel* vexoFilterMenuCaption(const QString& text)
{
    QLabel* label = new QLabel(text + QLatin1Char(':'));
    label->setFixedHeight(scaled(24));
    return label;
}

QHBoxLayout* vexoFilterMenuHalves(QWidget* left, QWidget* right)
{
    QHBoxLayout* row = new QHBoxLayout();
    row->setSpacing(scaled(8));
    row->setContentsMargins(0, 0, 0, 0);
    // Equal stretch on both sides, so the two halves share the row's width evenly.
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return row;
}

VexoFilterMenuLayout layOutFilterMenu(VexoMenu* menu, VexoButton* apply, VexoButton* reset,
                                      std::initializer_list<VexoFilterMenuRow> rows)
{
    VexoFilterMenuLayout layout;
    layout.buttons = new QHBoxLayout();
    layout.buttons->setSpacing(scaled(10));
    layout.buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch placed before the buttons pushes them to the right edge.
    layout.buttons->addStretch(1);
    layout.buttons->addWidget(apply);
    layout.buttons->addWidget(reset);

    layout.column = new QVBoxLayout(menu);
    layout.column->setSpacing(0);
    layout.column->setContentsMargins(scaled(20), scaled(12), scaled(20), scaled(20));
    for (const VexoFilterMenuRow& row : rows) {
        layout.column->addWidget(row.caption);
        // A row without a single field is taken to carry a layout of fields.
        if (row.field)
            layout.column->addWidget(row.field);
        else
            layout.column->addLayout(row.fields);
        // gap_after is given in unscaled pixels, like every other size here.
        layout.column->addSpacing(scaled(row.gap_after));
    }
    layout.column->addLayout(layout.buttons);

    menu->setStyleSheet(getStyleSheet("filter_menu", false));
    menu->setFixedSize(scaled(368), scaled(256));
    menu->installEventFilter(new MouseReleaseFilter(menu));
    return layout;
}
