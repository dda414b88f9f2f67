#include "rich-text-delegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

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
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    context.palette.setColor(QPalette::Text, m_template.palette().color(QPalette::WindowText));
    painter->save();
    painter->setClipRect(area);
    painter->translate(area.left(), top);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}
