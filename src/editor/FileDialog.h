#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// A file dialog for the word editor's import and export. To tell each file's icon and type, Qt's
// dialog (through its model's icon provider and the MIME database) and the desktop's dialogs read
// the start of every file they list, the word file and its -wal and -shm files among them when the
// user opens the program folder. This one is always Qt's own (a desktop dialog in the process would
// read them too), with an icon provider that judges by the name alone: it opens none of the files.
// Deleted when closed.
QFileDialog* NewFileDialog(QWidget* parent, const QString& caption, const QString& filters);
