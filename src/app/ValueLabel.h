#pragma once

#include <QAccessible>
#include <QLabel>

// A label that shows a value beside its caption (the chosen file's name, its
// size, the pieces' names, a status panel). A screen reader hears the caption,
// set as the accessible name, as its name and the text as its value, and is
// told of every change of the text; an outcome is told as an alert, so that
// it is read out without the user going there. Owns nothing beyond QLabel's.
class ValueLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(QWidget *parent);

    // QLabel's own, which tell the screen reader nothing once the label has
    // an accessible name: the new value is told when it differs.
    void setText(const QString &text);
    void clear();
    // Shows text and tells it as an alert: how a command ended.
    void announce(const QString &text);

signals:
    // Each event handed to the screen reader's bridge (which takes it only
    // while a screen reader listens), with the value it told.
    void told(QAccessible::Event event, const QString &value);
};
