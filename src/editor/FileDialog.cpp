#include "FileDialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// Icons and types by name: Qt's provider asks the MIME database by content for any name it does
// not know (WordsBase.dtb, WordsBase.dtb-wal), which opens the file. Both icon() and type() must be
// replaced, or the dialog's model still reads the files.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return icon(info.isDir() ? Folder : File);
        const QMimeType mime = m_mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        QIcon themed = QIcon::fromTheme(mime.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(mime.genericIconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo& info) const override
    {
        // Folders, drives and broken links are told without reading anything.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = m_mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_mimes;
};

} // namespace

QFileDialog* NewFileDialog(QWidget* parent, const QString& caption, const QString& filters)
{
    // Shared by every dialog, so that none outlives its provider.
    static NameOnlyIconProvider provider;
    auto* dialog = new QFileDialog(parent, caption, QString(), filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&provider);
    return dialog;
}
