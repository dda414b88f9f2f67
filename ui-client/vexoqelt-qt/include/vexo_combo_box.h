#pragma once
#include <QComboBox>

// A combo box whose pop-up items are drawn by a styled item delegate, so that
// style sheets reach them.
class VexoComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VexoComboBox(QWidget* parent = nullptr);

    // The width at which each of the items, once chosen, shows whole in the
    // box's field (beside the arrow and within the style's padding): a
    // translation may be longer than the English the box was sized for.
    int widthForItems();
};
