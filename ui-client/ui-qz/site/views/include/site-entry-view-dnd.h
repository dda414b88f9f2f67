#pragma once

#include <QList>
#include <QPointer>

#include "site-view-dnd.h"

class QListWidget;
class QTableWidget;
class SiteConnecter;
class SiteListWidget;
class SiteTableWidget;

// The drag and drop shared by the details view and the icon view: inner
// drops move into a folder of the folder on show, drops from the file
// manager copy into that folder or into the current one. Their highlight
// goes when the views redraw their page.
class SiteEntryViewDnd : public SiteViewDnd {
    Q_OBJECT
public:
    SiteEntryViewDnd(QAbstractItemView* view, SiteConnecter* connecter, const SiteData* data);

protected:
    DragVerdict decide(bool inner, const DragTarget& target) const override;
    void dropInner(const DragTarget& target) override;
    void dropUrls(const QList<QUrl>& urls, const DragTarget& target, DragVerdict verdict) override;
    // Styles the widgets that show the target (cells, tiles). Rows hand
    // their widgets to other rows as the view scrolls or redraws: taking the
    // highlight off reaches every widget painted, wherever it went.
    void paintWidgets(const QList<QWidget*>& widgets, bool on);

private:
    QList<QPointer<QWidget>> m_painted;
};

// Details view: a press on any row that may be dragged, then a move past
// the drag distance, drags the row (or the selection it belongs to); the
// highlight is the style of the row's cell widgets.
class SiteTableDnd : public SiteEntryViewDnd {
    Q_OBJECT
public:
    SiteTableDnd(SiteTableWidget* view, SiteConnecter* connecter, const SiteData* data);

protected:
    SiteItemInfo recordOf(const QModelIndex& index) const override;
    void paintTarget(const QModelIndex& index, bool on) override;
    bool pressMayDrag(const QModelIndex& index) const override;
    void recordSelection() override;

private:
    SiteTableWidget* m_table;
};

// Icon view: only a press on an entry selected before it may drag; the
// highlight is the item's background and its tile's.
class SiteListDnd : public SiteEntryViewDnd {
    Q_OBJECT
public:
    SiteListDnd(SiteListWidget* view, SiteConnecter* connecter, const SiteData* data);

protected:
    SiteItemInfo recordOf(const QModelIndex& index) const override;
    void paintTarget(const QModelIndex& index, bool on) override;
    bool pressMayDrag(const QModelIndex& index) const override;
    void recordSelection() override;

private:
    SiteListWidget* m_list;
};
