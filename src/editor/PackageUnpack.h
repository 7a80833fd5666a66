#pragma once

#include "ApkgImport.h"

#include <QIODevice>
#include <QString>

#include <atomic>

// The half of the package import that reads the zip archive: it picks the newest collection the
// archive holds and unpacks it into path, refusing an archive with an unsafe name anywhere in it or
// one that would unpack past limits.UnpackLimit. It lives in a module of its own (kPackageModule),
// loaded at the first package import, so that libzip and the libraries it brings are not loaded at
// every start of the program.
using UnpackCollectionFunction
    = ReadOutcome(QIODevice& package, const QString& path, const std::atomic<bool>* stop, const ApkgLimits& limits);

inline constexpr char kPackageModule[] = "lexibell-package";
inline constexpr char kUnpackCollectionSymbol[] = "LexibellUnpackCollection";
