#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>

// The private temporary folder (mode 0700) that a package's collection is unpacked into: made under
// a parent folder, locked for as long as this object lives, and removed with what it holds when it
// goes. The lock (flock on the folder) is how a later import, in this program or another copy of it,
// tells a folder in use from one that an import ended without removing (the program was killed):
// the lock goes with the process that held it.
class CApkgImportFolder {
public:
    explicit CApkgImportFolder(const QString& parent);
    ~CApkgImportFolder();
    CApkgImportFolder(const CApkgImportFolder&) = delete;
    CApkgImportFolder& operator=(const CApkgImportFolder&) = delete;

    bool IsValid() const { return m_folder.isValid(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }

    // How long a folder must have stood unchanged before RemoveStale takes it: the moment between its
    // making and its locking, and a copy of an earlier version, which does not lock, reading it.
    static constexpr std::chrono::seconds kStaleAge { 10 * 60 };

    // Removes, from the parent folder, the folders of this naming that belong to this user, are no
    // symbolic links, are locked by nobody and have stood unchanged for minAge, with the files in
    // them. Links are never followed, and anything else is left as it is.
    static void RemoveStale(const QString& parent, std::chrono::seconds minAge = kStaleAge);

private:
    QTemporaryDir m_folder;
    int m_nLock = -1;
};
