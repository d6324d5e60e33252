#include "app/StatusPanels.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

StatusPanel::StatusPanel(QWidget *parent)
    : ValueLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // The panels' layout gives the widths; a text never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QRect StatusPanel::textArea() const
{
    return contentsRect().adjusted(TextMargin, 0, -TextMargin, 0);
}

QString StatusPanel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textArea().width()));
}

int StatusPanel::neededWidth() const
{
    // The contents margins hold the frame; the advance is rounded, the text
    // is laid out in fractions of a pixel.
    const QMargins frame = contentsMargins();
    return fontMetrics().horizontalAdvance(text()) + 1 + 2 * TextMargin + frame.left()
        + frame.right();
}

void StatusPanel::updateToolTip()
{
    const QString whole = text();
    setToolTip(shownText() == whole ? QString() : whole);
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

StatusPanelsLayout::StatusPanelsLayout(QWidget *parent, StatusPanel *hint, StatusPanel *notice)
    : QLayout(parent)
    , m_hint(hint)
    , m_notice(notice)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(2);
    addWidget(hint);
    addWidget(notice);
}

StatusPanelsLayout::~StatusPanelsLayout()
{
    qDeleteAll(m_items);
}

void StatusPanelsLayout::setDesignedWidth(int width)
{
    m_designedWidth = width;
    invalidate();
    // Until the window is first laid out, the panel shows that width.
    if (!m_hint->isVisible())
        m_hint->resize(width, m_hint->height());
}

void StatusPanelsLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *StatusPanelsLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *StatusPanelsLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int StatusPanelsLayout::count() const
{
    return int(m_items.size());
}

int StatusPanelsLayout::panelHeight() const
{
    return m_hint->fontMetrics().height() + 2 * m_hint->frameWidth() + 2;
}

QSize StatusPanelsLayout::sizeHint() const
{
    return {m_designedWidth + spacing() + m_notice->neededWidth(), panelHeight()};
}

QSize StatusPanelsLayout::minimumSize() const
{
    return {m_designedWidth, panelHeight()};
}

int StatusPanelsLayout::hintWidth(int total) const
{
    return std::clamp(std::max(m_hint->neededWidth(), m_designedWidth), 0, std::max(0, total));
}

void StatusPanelsLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int total = rect.width() - spacing();
    const int hint = hintWidth(total);
    m_hint->setGeometry(rect.x(), rect.y(), hint, rect.height());
    m_notice->setGeometry(rect.x() + hint + spacing(), rect.y(), std::max(0, total - hint),
                          rect.height());
    m_hint->updateToolTip();
    m_notice->updateToolTip();
}
