#pragma once

#include <QStringList>

// The rows of the How It Works guide in the current language, in the order
// the viewer lists them and the guide file holds them: nineteen blocks of
// catalogue messages, each followed by an empty row. Some rows are indented
// by five blanks; a message that is empty in the current language gives an
// empty row. The same rows go to the list and to the file.
QStringList GuideRows();
