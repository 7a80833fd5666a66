#pragma once

#include <QString>

namespace platform {

// A part of the program that few commands need, kept in a shared object of its own
// (lib<name>.so beside the executable) and loaded the
// first time one of them runs, so that the libraries only it uses are not loaded at every start.
// Returns the address of symbol, the module staying loaded for the rest of the run; nullptr where
// the module or the symbol cannot be found, with the loader's reason in error. Safe from any thread.
void* ModuleSymbol(const char* name, const char* symbol, QString* error = nullptr);

} // namespace platform
