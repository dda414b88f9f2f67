#pragma once

#include <QAbstractItemModel>
#include <QDateTime>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMap>
#include <QModelIndexList>
#include <QSet>
#include <QString>

#include "event-manager.h"
#include "global-connecter.h"
#include "site-connecter.h"
#include "site-file-info.h"
#include "site-item-info.h"
#include "site-path.h"
#include "site-view-names.h"
#include "user-action-cache.h"

// What the details and icon views share of their records (one SiteItemInfo
// per item, keyed by the item): the pending-operation marks, the selection
// and the cut kept by name, and the walks over rows by record.
namespace siteviews {

// Marks the records an event concerns. A new-folder event marks only the
// item pending for it (a listed folder of the same name is not its item);
// other events mark every record of each of their names. Events of another
// folder, and ids the event manager does not know, mark nothing.
template <class Item>
void markEventRecords(QMap<Item*, SiteItemInfo>& records, Item*& pending_mkdir, unsigned int id,
                      const SiteFolder& current)
{
    Event event;
    if (EventManager::getInstance()->getEvent(id, event) < 0)
        return;
    if (SiteFolder(event.peer_id, QString::fromUtf8(event.parent.c_str())) != current)
        return;
    if (event.type == EV_MKDIR) {
        auto it = records.find(pending_mkdir);
        if (pending_mkdir && it != records.end())
            it.value().setEventId(id);
        pending_mkdir = nullptr;
        return;
    }
    for (const std::string& raw : event.names) {
        const QString name = QString::fromStdString(raw);
        for (auto it = records.begin(); it != records.end(); ++it)
            if (it.value().getName() == name)
                it.value().setEventId(id);
    }
}

template <class Item>
void clearEventRecords(QMap<Item*, SiteItemInfo>& records, unsigned int id)
{
    for (auto it = records.begin(); it != records.end(); ++it)
        if (it.value().getEventId() == id)
            it.value().setEventId(0);
}

// The record a listed entry gives its row.
inline SiteItemInfo recordOfEntry(const SiteFileInfo& listed)
{
    SiteItemInfo record(listed.name);
    record.setIsDir(listed.is_dir);
    record.setIsRoot(listed.is_root);
    record.setIsSharedFolder(listed.is_shared_folder);
    return record;
}

// The names of the cut kept for a later paste when it was taken in this
// folder; none otherwise. Names, not rows: a reload that lists a new entry
// above them moves the rows, not the cut.
inline QSet<QString> currentCutNames(const SiteFolder& current)
{
    QSet<QString> names;
    uint64_t peer = 0;
    SiteSelectedInfo info;
    UserActionCache::getInstance()->getCopyInfo(peer, info);
    if (info.parent == current && UserActionCache::getInstance()->isCutAction())
        for (const NodeInfo& node : info.children)
            names.insert(node.name);
    return names;
}

// The selection a view keeps across the passes that redraw its folder: the
// names the user selected there, so that the same entries stay selected
// wherever a reload puts them.
struct KeptSelection {
    SiteFolder folder;
    QSet<QString> names;

    void remember(const SiteSelectedInfo& info)
    {
        folder = info.parent;
        names.clear();
        for (const NodeInfo& node : info.children)
            names.insert(node.name);
    }
    // What a pass of `current` is to select again: nothing in another folder.
    QSet<QString> namesIn(const SiteFolder& current) const { return folder == current ? names : QSet<QString>(); }
    void rename(const QString& from, const QString& to)
    {
        if (names.remove(from))
            names.insert(to);
    }
};

// The rows of a view by their records: `key(row)` is the row's record key,
// null when the row is hidden; `rows()` the number of rows now.
template <class Item, class Key, class Rows>
struct RecordRows {
    const QMap<Item*, SiteItemInfo>& records;
    Key key;
    Rows rows;

    // The record of a shown row with a name; null otherwise (a spare row,
    // one not drawn yet, or a hidden one is never reported).
    const SiteItemInfo* namedRecord(int row) const
    {
        Item* k = key(row);
        auto found = k ? records.constFind(k) : records.cend();
        return found == records.cend() || found.value().getName().isEmpty() ? nullptr : &found.value();
    }

    // The selection report of the selected rows, in the selection's order.
    SiteSelectedInfo report(ViewMode mode, const SiteFolder& parent, const QModelIndexList& selected) const
    {
        SiteSelectedInfo info;
        info.view_mode = mode;
        info.parent = parent;
        for (const QModelIndex& index : selected) {
            if (const SiteItemInfo* record = namedRecord(index.row())) {
                NodeInfo node;
                node.name = record->getName();
                node.type = record->isDir() ? FT_DIR : FT_FILE;
                info.children.push_back(node);
            }
        }
        return info;
    }

    // The selected rows that stand for an item: at most these are renamed.
    QList<int> selectedItemRows(const QModelIndexList& selected) const
    {
        QList<int> found;
        for (const QModelIndex& index : selected)
            if (namedRecord(index.row()))
                found << index.row();
        return found;
    }

    // Every shown row whose record is named one of `names`, as whole rows.
    QItemSelection rowsNamed(const QSet<QString>& names, const QAbstractItemModel* model) const
    {
        QItemSelection selection;
        const int last_column = model->columnCount() - 1;
        for (int row = 0; row < rows(); ++row)
            if (const SiteItemInfo* record = namedRecord(row); record && names.contains(record->getName()))
                selection.select(model->index(row, 0), model->index(row, last_column));
        return selection;
    }

    // The last shown row named `name`; -1 when none is.
    int lastRowNamed(const QString& name) const
    {
        int last = -1;
        for (int row = 0; row < rows(); ++row)
            if (const SiteItemInfo* record = namedRecord(row); record && record->getName() == name)
                last = row;
        return last;
    }
};

template <class Item, class Key, class Rows>
RecordRows<Item, Key, Rows> recordRows(const QMap<Item*, SiteItemInfo>& records, Key key, Rows rows)
{
    return RecordRows<Item, Key, Rows>{records, key, rows};
}

// Makes the selection the rows named `names`, with one selection signal at
// the most: a pass that changed nothing the user chose leaves it alone.
inline void selectRows(QItemSelectionModel* selection_model, const QItemSelection& rows)
{
    QSet<int> wanted, now;
    for (const QModelIndex& index : rows.indexes())
        wanted.insert(index.row());
    for (const QItemSelectionRange& range : selection_model->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            now.insert(row);
    if (wanted != now)
        selection_model->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Renames the first record named `from` among `rows` rows; the row, or -1.
template <class Item, class Key>
int renameRecord(QMap<Item*, SiteItemInfo>& records, int rows, Key key, const QString& from, const QString& to)
{
    for (int row = 0; row < rows; ++row) {
        auto found = records.find(key(row));
        if (found == records.end() || found.value().getName() != from)
            continue;
        found.value().setName(to);
        return row;
    }
    return -1;
}

// Takes out every row whose record carries the event `id`, walking on with
// the row that moves into a removed row's place.
template <class Item, class Key, class Rows, class Remove>
void removeEventRows(const QMap<Item*, SiteItemInfo>& records, unsigned int id, Key key, Rows rows, Remove remove)
{
    if (id == 0)
        return;
    int row = 0;
    while (row < rows()) {
        auto found = records.constFind(key(row));
        if (found != records.cend() && found.value().getEventId() == id) {
            remove(row);
            continue;
        }
        ++row;
    }
}

// The row a new folder shows until the user has named it.
inline SiteFileInfo newFolderEntry()
{
    SiteFileInfo entry;
    entry.name = QStringLiteral("New Folder");
    entry.is_dir = true;
    entry.mtime = QDateTime::currentDateTime();
    return entry;
}

// Opens the in-place editor of the details or icon view on `text`; the
// main window's keys wait until endEdit gives them back.
template <class View, class Editor>
void openEditor(View* view, Editor* editor, bool& editing, const QString& text)
{
    editing = true;
    emit view->sigBlockKeyPress(true);
    editor->setText(text);
    editor->startEdit();
}

// What an ended in-place edit asks of the view.
enum class EditEnd {
    Nothing,     // the edited row is gone, or a rename kept its name
    DropNewRow,  // Escape, or a name no item may have, on a new folder
    MakeFolder,  // a new folder's name was accepted
    Rename,      // a rename to another name was accepted
};

inline EditEnd editEnd(bool is_create, bool esc, const QString& text, const SiteItemInfo* record)
{
    if (esc || !isAcceptableNewName(text))
        return is_create ? EditEnd::DropNewRow : EditEnd::Nothing;
    if (!record)
        return EditEnd::Nothing;
    if (is_create)
        return EditEnd::MakeFolder;
    return text != record->getName() ? EditEnd::Rename : EditEnd::Nothing;
}

// Ends an in-place edit of the details or icon view: the keys go back to
// the main window and the focus to the view; a new folder's name or a new
// name goes to the pane, and `drop_new_row` takes out a new folder's row
// that was given up.
template <class View, class Editor, class Item, class DropNewRow>
void endEdit(View* view, Editor* editor, bool& editing, QMap<Item*, SiteItemInfo>& records, Item* edit_item,
             Item*& pending_mkdir, bool is_create, const QString& text, bool esc, DropNewRow drop_new_row)
{
    if (!editing)
        return;
    editing = false;
    emit view->sigBlockKeyPress(false);
    // The focus goes back to the view, not to whatever follows the editor.
    if (editor->hasFocus())
        view->setFocus(Qt::OtherFocusReason);
    editor->stopEdit();
    const bool known = edit_item && records.contains(edit_item);
    switch (editEnd(is_create, esc, text, known ? &records[edit_item] : nullptr)) {
    case EditEnd::DropNewRow:
        drop_new_row();
        break;
    case EditEnd::MakeFolder:
        records[edit_item].setName(text);
        pending_mkdir = edit_item;
        emit view->sigMkdirDone(text);
        break;
    case EditEnd::Rename:
        emit view->sigRenameDone(text);
        break;
    case EditEnd::Nothing:
        break;
    }
}

// The connections every item view of the detail pane makes to the pane's
// hub and to the program's; `focus_signal` is the pane's "focus this name"
// signal the view follows.
template <class View, class FocusSignal, class FocusSlot>
void connectDetailView(View* view, SiteConnecter* connecter, FocusSignal focus_signal, FocusSlot focus_slot)
{
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    QObject::connect(view, &View::sigSelectionChanged, connecter, &SiteConnecter::sigSelectionChanged);
    QObject::connect(view, &View::sigItemDoubleClicked, connecter, &SiteConnecter::sigItemDoubleClicked);
    QObject::connect(view, &View::sigBlockKeyPress, hub, &GlobalConnecter::sigBlockKeyPress);
    QObject::connect(view, &View::sigMkdirDone, connecter, &SiteConnecter::sigMkdirDone);
    QObject::connect(view, &View::sigRenameDone, connecter, &SiteConnecter::sigRenameDone);
    QObject::connect(connecter, &SiteConnecter::sigRefreshDetailView, view, &View::slotRefreshView);
    QObject::connect(connecter, &SiteConnecter::sigAssignEventId, view, &View::slotAssignEventId);
    QObject::connect(connecter, &SiteConnecter::sigClearItemEventId, view, &View::slotClearItemEventId);
    QObject::connect(connecter, &SiteConnecter::sigRemoveItemWithEventId, view, &View::slotRemoveItemWithEventId);
    QObject::connect(connecter, &SiteConnecter::sigStartMkdir, view, &View::slotStartMkdir);
    QObject::connect(connecter, &SiteConnecter::sigStartRename, view, &View::slotStartRename);
    QObject::connect(connecter, focus_signal, view, focus_slot);
    QObject::connect(connecter, &SiteConnecter::sigUpdateItem, view, &View::slotUpdateItem);
    QObject::connect(connecter, &SiteConnecter::sigChangeSiteName, view, &View::slotChangeSiteName);
    QObject::connect(connecter, &SiteConnecter::sigUpdateCutStatus, view, &View::slotUpdateCutStatus);
    QObject::connect(view, &View::sigEventAdded, hub, &GlobalConnecter::sigEventAdded);
    QObject::connect(view, &View::sigTransferTaskAdded, hub, &GlobalConnecter::sigTransferTaskAdded);
}

}  // namespace siteviews
