#pragma once

#include <QLabel>
#include <QStyledItemDelegate>

class QTextDocument;

// Paints a cell's rich text (held in kRichTextRole) as a label styled with
// `label_style` lays it out, without a label per row: a page of a thousand
// events costs only the rows on screen, and only when they are painted.
class RichTextDelegate : public QStyledItemDelegate {
public:
    static const int kRichTextRole = Qt::UserRole + 1;

    RichTextDelegate(const QString& label_style, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Where the sentence's last letter that ends within `room` (from the
    // document's left edge) ends.
    static qreal lastWholeLetterEnd(const QTextDocument& document, qreal room);

    // Never shown: the style sheet's colour and padding are read from it.
    QLabel m_template;
};
