#pragma once

#include <QString>
#include <QWidget>

#include "site-file-info.h"

class QHBoxLayout;
class QLabel;

// An entry shown as its file-type icon and its name (a details-view name
// cell, an icon-view tile): it keeps the entry and lays itself out anew
// from it. The name is always plain text.
class SiteEntryWidget : public QWidget {
    Q_OBJECT
public:
    const SiteFileInfo& getInfo() const { return m_info; }
    // The writable copy; callers run updateLayout() after changing it.
    SiteFileInfo& info() { return m_info; }
    QString shownText() const;
    void setInfo(const SiteFileInfo& info);
    void setName(const QString& name);
    // Icon, name and tool tip from m_info.
    virtual void updateLayout() = 0;

protected:
    // The icon and the name label are made here; the view lays them out.
    SiteEntryWidget(const SiteFileInfo& info, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    SiteFileInfo m_info;
};

// The name cell of a details-view row: the file-type icon and the name,
// elided in the middle, with the entry's details as tool tip.
class SiteTableIconWidget : public SiteEntryWidget {
    Q_OBJECT
public:
    SiteTableIconWidget(const SiteFileInfo& info, QWidget* parent = nullptr);
    ~SiteTableIconWidget() override;

    QString getType() const { return m_type; }
    // Icon, type text, tool tip and elided name from m_info.
    void updateLayout() override;
    void elideText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* m_main_h_layout = nullptr;
    QString m_type;
};

// A text cell of a details-view row (size, type, time), plain text.
class SiteTableItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit SiteTableItemWidget(const QString& text, QWidget* parent = nullptr);
    ~SiteTableItemWidget() override;

    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_main_h_layout = nullptr;
    QLabel* m_text = nullptr;
};

// The tool tip text of an entry (before escaping): the name line, the size
// line for a file, the time line when the entry has a time.
QString siteEntryToolTipText(const SiteFileInfo& info);

// Pixels at scale 1 times the display scale, truncated.
int scaledPixels(int base);

// Draws the style's PE_Widget for a plain QWidget subclass, so that style
// sheets apply to cells and tiles.
void paintStyled(QWidget* widget);

// The selected look of a cell or tile: its texts turn light over the
// selection's strong background (the view's style sheet reads the widget's
// "selected" property). Pooled widgets take the look of their new row.
void setSelectedLook(QWidget* widget, bool selected);

// Half opacity for a cut entry; full opacity again for a widget that had
// the look (pooled widgets move between rows).
void setCutLook(QWidget* widget, bool cut);
