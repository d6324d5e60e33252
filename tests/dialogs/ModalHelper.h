#pragma once

#include <functional>

class QWidget;

// Answers a modal window that is about to be opened: arm it before the call
// that opens the window. It waits for QApplication::activeModalWidget() and
// hands that window to the action once, which must close it.
void answerNextModal(std::function<void(QWidget *)> action);

// The top-level windows that are still visible.
int visibleTopLevelWindows();
