#include "site-remove-question.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "local-trash.h"
#include "site-display.h"
#include "site-path.h"
#include "str_table.h"
#include "vexo_mask.h"
#include "vexo_message_sheet.h"

QString removeQuestionText(const SiteSelectedInfo& selection)
{
    const QString question =
        selection.children.size() == 1
            ? StrTable::LoadStr(StrTable::remove_confirm_one).arg(displayName(selection.children.first().name))
            : StrTable::LoadStr(StrTable::remove_confirm_many).arg(selection.children.size());
    const SiteFolder& parent = selection.parent;
    if (parent.isTop() || parent.peerId() != 0)
        return question.toHtmlEscaped();
    const QString& folder = parent.path();
    // One entry that cannot go to the trash makes the whole removal final
    // as far as the question is concerned: it must not promise more.
    bool trash = true;
    for (const NodeInfo& node : selection.children)
        trash = trash && canMoveToTrash(combinePath(folder, node.name));
    const QString note =
        StrTable::LoadStr(trash ? StrTable::remove_note_trash : StrTable::remove_note_permanent);
    return question.toHtmlEscaped() + QStringLiteral("<br><br>") + note.toHtmlEscaped();
}

bool confirmRemove(QWidget* pane, const SiteSelectedInfo& selection)
{
    // Held by a guard: closing the tab deletes the sheet with the pane.
    QPointer<VexoMessageSheet> sheet =
        new VexoMessageSheet(VexoMessageSheet::Confirming, removeQuestionText(selection), pane);
    VexoMask::createMask(sheet, pane->window(), QColor(0, 0, 0, 20));
    sheet->button(QMessageBox::Ok)->setText(StrTable::LoadStr(StrTable::action_remove));
    sheet->button(QMessageBox::Discard)->setText(StrTable::LoadStr(StrTable::button_cancel));
    sheet->setDefaultButton(QMessageBox::Discard);
    const int answer = sheet->exec();
    delete sheet.data();
    return answer == QMessageBox::Ok;
}
