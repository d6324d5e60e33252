#pragma once

#include "app/ValueLabel.h"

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

// Lays out the two panels of the status bar. The hint panel keeps its designed
// width whatever the notice panel shows. A hint that needs more widens it for
// as long as it is shown, as far as the whole bar: a hint is read while the
// pointer rests on its control or menu item, where no tooltip can show it,
// while the notice stays whole in its tooltip meanwhile. The notice panel
// takes the rest; only a window narrower than the designed width cuts the
// hint panel too.
class StatusPanelsLayout : public QLayout
{
public:
    StatusPanelsLayout(QWidget *parent, StatusPanel *hint, StatusPanel *notice);
    ~StatusPanelsLayout() override;

    void setDesignedWidth(int width);
    int designedWidth() const { return m_designedWidth; }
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
};
