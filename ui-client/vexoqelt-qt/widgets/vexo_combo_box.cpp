#include "vexo_combo_box.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "library_services.h"

VexoComboBox::VexoComboBox(QWidget* parent)
    : QComboBox(parent)
{
    view()->setItemDelegate(new QStyledItemDelegate(this));
    setStyleSheet(vexo::componentStyleSheet("component.combobox"));
}

int VexoComboBox::widthForItems()
{
    // The style sheet sets the font and the padding the field is measured in.
    ensurePolished();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Whatever the box's width, the field leaves the same room to the frame,
    // the padding and the arrow; measured on a box wide enough to have a field.
    option.rect = QRect(0, 0, qMax(width(), 1000), qMax(height(), fontMetrics().height()));
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fontMetrics().horizontalAdvance(itemText(i)));
    return widest + option.rect.width() - field.width();
}
