#pragma once

#include "ValueLabel.h"

#include <QLabel>
#include <QLayout>
#include <QList>

// A panel of the status bar: one line of plain text. Where the panel is too
// narrow for its text, it shows the text cut with "…" and the whole text as
// its tooltip.
class StatusPanel : public ValueLabel
{
public:
    explicit StatusPanel(QWidget *parent);

    // The text as the panel shows it: whole, or cut with "…".
    QString shownText() const;
    // The width the whole text needs, frame and margins included.
    int neededWidth() const;
    // Sets the tooltip to the whole text while the panel shows it cut.
    void updateToolTip();

    // Room left free between the frame and the text, at each end.
    static constexpr int TextMargin = 4;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textArea() const;
};

// Lays out the two panels of the status bar. The hint panel has its designed
// width while its text fits. A longer text widens it into the notice panel's
// room for as long as it is shown, but never so far that the notice panel's
// own text loses its margin; what still does not fit is cut. Where the window
// is too narrow for a long notice, a short hint gives way down to what it
// needs itself. The notice panel takes the rest.
class StatusPanelsLayout : public QLayout
{
public:
    StatusPanelsLayout(QWidget *parent, StatusPanel *hint, StatusPanel *notice);
    ~StatusPanelsLayout() override;

    void setDesignedWidth(int width);
    int designedWidth() const { return m_designedWidth; }
    // While a menu is open its item's hint comes first: the hint panel takes
    // all the room it needs, the notice panel what is left. A hint of a menu
    // item cannot be read in a tooltip, since the menu holds the pointer.
    void setHintFirst(bool first);
    bool hintFirst() const { return m_hintFirst; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The width the hint panel gets within a total width for both panels.
    int hintWidth(int total) const;
    int panelHeight() const;

    StatusPanel *m_hint;
    StatusPanel *m_notice;
    QList<QLayoutItem *> m_items;
    int m_designedWidth = 0;
    bool m_hintFirst = false;
};
