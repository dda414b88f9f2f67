/*
 * Shows a modal message sheet of one of three kinds and returns what its exec returns; with a
 * parent, the parent's window is covered by a faint mask while the sheet waits.
 */
#include "message_box.h"

#include <QPointer>

#include "vexo_mask.h"
#include "vexo_message_sheet.h"

namespace {

int askWithSheet(int type, const QString& title, const QString& text, QWidget* parent)
{
    // On the heap: the parent may go away while the sheet waits.
    QPointer<VexoMessageSheet> sheet = new VexoMessageSheet(type, text, parent);
    sheet->setTitle(title);
    if (parent)
        VexoMask::createMask(sheet, parent->window(), QColor(0, 0, 0, 20));
    else
        sheet->setWindowTitle(title);
    // If the parent's deletion took the sheet with it, the QPointer is null by now, and deleting a
    // null pointer does nothing.
    const int answer = sheet->exec();
    delete sheet.data();
    return answer;
}

}  // namespace

int showConfirmMsg(const QString& title, const QString& text, QWidget* parent)
{
    return askWithSheet(VexoMessageSheet::Confirming, title, text, parent);
}

int showInfoMsg(const QString& title, const QString& text, QWidget* parent)
{
    return askWithSheet(VexoMessageSheet::Informing, title, text, parent);
}

int showWarningMsg(const QString& title, const QString& text, QWidget* parent)
{
    return askWithSheet(VexoMessageSheet::Warning, title, text, parent);
}
