#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QList>
#include <QPoint>
#include <QUrl>

#include "site-data.h"
#include "site-drop-rules.h"

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;

// The drag and drop of one site view, watching the view's viewport: starts
// the program's drag, accepts or refuses every move, highlights the drop
// target and turns drops into events. The view's own drag handling never
// runs, so nothing scrolls by itself during a drag. The highlighted target
// is kept as a persistent index and cleared before rows are removed, so a
// later move or leave never reaches a deleted item.
class SiteViewDnd : public QObject {
    Q_OBJECT
public:
    SiteViewDnd(QAbstractItemView* view, const SiteData* data);

    // The highlighted drop target (its first column), invalid when none.
    QPersistentModelIndex dragOverIndex() const { return m_drag_over_item; }

public slots:
    // Takes the highlight off the target and forgets it.
    void slotCleanDragStyle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The record shown at a row's first-column index; empty without one.
    virtual SiteItemInfo recordOf(const QModelIndex& index) const = 0;
    // Paints the target, or takes the highlight off (index may be invalid then).
    virtual void paintTarget(const QModelIndex& index, bool on) = 0;
    virtual DragVerdict decide(bool inner, const DragTarget& target) const = 0;
    // The events of a drop that the move rules let through at its position.
    virtual void dropInner(const DragTarget& target) = 0;
    virtual void dropUrls(const QList<QUrl>& urls, const DragTarget& target, DragVerdict verdict) = 0;
    // True when a left press on the row at `index`, before the view's own
    // press handling, may start a drag with the moves that follow; false
    // in a view that starts no drag. The drag starts only if the row is
    // selected once the view has handled the press.
    virtual bool pressMayDrag(const QModelIndex& index) const;
    // Reports the view's selection to the pane before it becomes the drag's source.
    virtual void recordSelection() {}
    // The program's drag that this view started is over.
    virtual void dragEnded() {}

    // The drops' events and transfers leave through the view's own
    // signals of the same names, which the view connects to the hub.
    template <class View>
    void forwardDropsTo(View* view)
    {
        connect(&m_drop, &SiteDropHandler::sigEventAdded, view, &View::sigEventAdded);
        connect(&m_drop, &SiteDropHandler::sigTransferTaskAdded, view, &View::sigTransferTaskAdded);
    }
    // The first-column index of the row at a viewport position.
    QModelIndex rowIndexAt(const QPoint& pos) const;
    DragTarget targetAt(const QModelIndex& index) const;
    bool isSelectedRow(const QModelIndex& index) const;
    bool isSelectedRow(const QPersistentModelIndex& index) const;
    // Neither a root nor a shared folder: an entry the user may drag.
    bool isDraggable(const QModelIndex& index) const;

    QAbstractItemView* m_view;
    // Kept apart from the view: the filter still hears the viewport while
    // the view is half destroyed. Null once the viewport is gone.
    QWidget* m_viewport;
    const SiteData* m_data;
    SiteDropHandler m_drop;

private:
    void dragMove(QDragMoveEvent* event);
    void dropped(QDropEvent* event);
    void mousePressed(QMouseEvent* event);
    // True when the move was taken here: a drag started, or the pointer is
    // still within the drag distance of a press that may drag.
    bool mouseMoved(QMouseEvent* event);
    void startDrag();

    QPersistentModelIndex m_drag_over_item;
    bool m_lit = false;  // a highlight is painted
    // The left-button press that may start a drag, its row and where it
    // was. Moves closer to it than the drag distance change nothing: the
    // selection the press made or kept is what a drag carries.
    bool m_press_may_drag = false;
    QPersistentModelIndex m_press_index;
    QPoint m_press_pos;
};
