#pragma once
// The layout the filter menus share: rows top to bottom, each a caption over
// its field or fields, then the search and reset buttons at the right; with
// the menus' style and size, and kept open by a click inside.

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;
class VexoButton;
class VexoMenu;

struct VexoFilterMenuRow {
    QLabel* caption;
    QWidget* field;   // one field, or
    QLayout* fields;  // several side by side
    int gap_after;    // before the next row, in unscaled pixels
};

struct VexoFilterMenuLayout {
    QHBoxLayout* buttons;
    QVBoxLayout* column;
};

// A row's caption: the text and a colon.
QLabel* vexoFilterMenuCaption(const QString& text);
// Two fields side by side, each half of the row.
QHBoxLayout* vexoFilterMenuHalves(QWidget* left, QWidget* right);
VexoFilterMenuLayout layOutFilterMenu(VexoMenu* menu, VexoButton* apply, VexoButton* reset,
                                      std::initializer_list<VexoFilterMenuRow> rows);
