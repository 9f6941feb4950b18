/*
 * Installs the build tree into a temporary prefix and answers questions about what arrived there.
 * The constructor does the whole install and keeps its outcome and log, so ask installed() before
 * relying on the paths. The path methods only join names to the prefix, while the two listing
 * methods read the disk on each call.
 */
#include "InstalledTree.h"

#include "ProgramRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

InstalledTree::InstalledTree()
{
    if (!m_prefix.isValid()) {
        m_log = QStringLiteral("cannot make a temporary prefix: ") + m_prefix.errorString();
        return;
    }
    const ProgramRun run =
        RunProgram(QStringLiteral(WEBPIX_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(WEBPIX_BUILD_DIR),
                                                          QStringLiteral("--prefix"), m_prefix.path()});
    m_installed = run.finished && run.exitCode == 0;
    m_log = run.describe();
    if (!m_installed)
        m_log += QStringLiteral("\n(the program must be built in %1 before it can be installed)")
                     .arg(QStringLiteral(WEBPIX_BUILD_DIR));
}

QString InstalledTree::programPath() const
{
    return filePath(QStringLiteral(WEBPIX_BIN_DIR "/webpix"));
}

QString InstalledTree::pagesDirectory() const
{
    return filePath(QStringLiteral(WEBPIX_DATA_DIR "/webpix/pages"));
}

QStringList InstalledTree::homePagePictures() const
{
    const QDir pages(pagesDirectory());
    QFile homePage(pages.filePath(QStringLiteral("home.html")));
    if (!homePage.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression image(QStringLiteral(R"re(<img\b[^>]*\bsrc="([^"]+)")re"));
    QStringList pictures;
    // Sources are taken relative to the page's folder: src="samples/a.png" becomes
    // <pages>/samples/a.png. A picture shown twice is listed twice.
    for (const QRegularExpressionMatch& match : image.globalMatch(QString::fromUtf8(homePage.readAll())))
        pictures << QDir::cleanPath(pages.filePath(match.captured(1)));
    return pictures;
}

QStringList InstalledTree::files() const
{
    const QDir prefix(m_prefix.path());
    QStringList files;
    // System adds links whose target is missing, and Hidden adds dot files, so neither can slip
    // into the tree unnoticed.
    QDirIterator it(m_prefix.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << prefix.relativeFilePath(it.next());
    files.sort();
    return files;
}
