/*
 * Shows a text and keeps a screen reader in step with it. Each path goes through setText, which
 * stores a differing text, sends the accessibility event and then emits told; clear passes an
 * empty text, and announce adds an alert. The accessible object reads its value straight from the
 * label, so no second copy can fall out of date.
 */
#include "app/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Named by the caption, valued by the text shown; read-only.
class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
};

QAccessibleInterface *valueLabelInterface(const QString &className, QObject *object)
{
    // A null answer leaves the object to Qt's other factories.
    if (className == QLatin1String("ValueLabel") && object && object->isWidgetType())
        return new ValueLabelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent) : QLabel(parent)
{
    // The static's initialiser runs once per process, so later labels do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void ValueLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    // Stored before the event goes out, so that a reader asking back gets the new text.
    QLabel::setText(text);
    QAccessibleValueChangeEvent changed(this, text);
    QAccessible::updateAccessibility(&changed);
    emit told(QAccessible::ValueChanged, text);
}

void ValueLabel::clear()
{
    setText(QString());
}

void ValueLabel::announce(const QString &text)
{
    // An unchanged text sends no value change here, but the alert below still goes out.
    setText(text);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit told(QAccessible::Alert, text);
}
