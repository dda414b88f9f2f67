#include "rich-text-delegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

RichTextDelegate::RichTextDelegate(const QString& label_style, QObject* parent) : QStyledItemDelegate(parent)
{
    m_template.setStyleSheet(label_style);
    m_template.ensurePolished();
}

void RichTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell's background and selection as any other cell's, without text.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);

    // As the label lays it out: a document with its usual margin, after the
    // padding, centred in the height, in the label's colour; links keep
    // their own colours.
    QTextDocument document;
    document.setDefaultFont(option.font);
    document.setHtml(index.data(kRichTextRole).toString());
    const QRect area = option.rect.marginsRemoved(m_template.contentsMargins());
    const qreal top = area.top() + (area.height() - document.size().height()) / 2;
    const QColor ink = m_template.palette().color(QPalette::WindowText);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    context.palette.setColor(QPalette::Text, ink);
    // A sentence wider than its cell ends in an ellipsis after its last
    // whole letter, as the other cells do, rather than in half a glyph that
    // hides that there is more (the tooltip holds it all).
    const QString ellipsis(QChar(0x2026));
    const QFontMetricsF metrics(option.font);
    const qreal cut = document.idealWidth() > area.width()
                          ? lastWholeLetterEnd(document, area.width() - metrics.horizontalAdvance(ellipsis))
                          : area.width();
    painter->save();
    painter->setClipRect(QRectF(area.left(), area.top(), cut, area.height()));
    painter->translate(area.left(), top);
    document.documentLayout()->draw(painter, context);
    painter->restore();
    const QTextBlock block = document.firstBlock();
    const QTextLine line = block.layout() ? block.layout()->lineAt(0) : QTextLine();
    if (cut < area.width() && line.isValid()) {
        painter->save();
        painter->setClipRect(area);
        painter->setFont(option.font);
        painter->setPen(ink);
        const qreal baseline =
            top + document.documentLayout()->blockBoundingRect(block).top() + line.y() + line.ascent();
        painter->drawText(QPointF(area.left() + cut, baseline), ellipsis);
        painter->restore();
    }
}

qreal RichTextDelegate::lastWholeLetterEnd(const QTextDocument& document, qreal room)
{
    // The sentence is one block on one line: the document has no width to
    // wrap at.
    const QTextBlock block = document.firstBlock();
    const QTextLine line = block.layout() ? block.layout()->lineAt(0) : QTextLine();
    if (!line.isValid() || room <= 0)
        return qMax<qreal>(room, 0);
    const qreal left = document.documentLayout()->blockBoundingRect(block).left();
    int position = line.xToCursor(room - left, QTextLine::CursorBetweenCharacters);
    while (position > line.textStart() && left + line.cursorToX(position) > room)
        --position;
    return left + line.cursorToX(position);
}
