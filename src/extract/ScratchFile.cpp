#include "extract/ScratchFile.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>

ScratchFile::ScratchFile() : m_dir(QDir::tempPath() + QStringLiteral("/webpix-XXXXXX"))
{
    if (!m_dir.isValid()) {
        throw AppError(QStringLiteral("Cannot create a folder in \"%1\". %2")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), m_dir.errorString()));
    }
    // QTemporaryDir already creates the folder for the owner only; saying so again keeps that true even if
    // the platform's default ever changes.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = m_dir.filePath(QStringLiteral("probe.bin"));
}
