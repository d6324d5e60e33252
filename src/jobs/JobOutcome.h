#pragma once

#include "Engine.h"

#include <QString>
#include <QStringList>

// How a split or join ended, with what each front end shows of it.
struct JobOutcome
{
    TransferResult result;
    bool declined = false;     // a question before writing was answered No: nothing written
    QString refusal;           // refused before writing, with this text
    QString refusalCaption;    // the window's caption for it (empty: the standard one)
    QStringList notes;         // join: the partly rebuilt files found, and the one it uses or replaces
    QStringList leftAlone;     // join: names of partly rebuilt files it leaves as they are, and why (in details too)
    QString doneText;          // on success, in place of the standard done text (empty: that)
    QString failureText;       // on failure, in place of the outcome code's text (empty: that)
    QString details;           // what the transfer left behind, one line each
    QStringList notRemoved;    // split: pieces of an earlier series that could not be removed
};
