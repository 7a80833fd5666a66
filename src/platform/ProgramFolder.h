#pragma once

#include <QString>

namespace platform {

// The folder the program keeps its files in: the folder of the running executable,
// or the folder that LEXIBELL_HOME names when it is set. No trailing separator.
QString ProgramFolder();

// The running executable's full path (/proc/self/exe); empty where it cannot be read.
QString ExecutablePath();

// ProgramFolder() joined with a relative name by "/".
QString ProgramFilePath(const QString& name);

} // namespace platform
