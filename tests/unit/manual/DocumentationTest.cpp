// The README and docs/batch.md name what the program has: every option of the table, every field of --json.
#include "batch/BatchOptionTable.h"
#include "batch/BatchSummary.h"
#include "extract/PictureManifest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Gives a null text when the file cannot be read. Callers assert that the tables taken from it are
// not empty, so a missing page fails the test.
QString ReadSource(const char* relativePath)
{
    QFile file(QStringLiteral(WEBPIX_SOURCE_DIR "/") + QLatin1String(relativePath));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The rows of the markdown tables in `text`.
QString TableRows(const QString& text)
{
    QStringList rows;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only lines with the bar in their first column count; an option or field named just in
        // the prose is not enough for the tests.
        if (line.startsWith(QLatin1Char('|')))
            rows.append(line);
    }
    return rows.join(QLatin1Char('\n'));
}

// Every key of the object; those of an object within as "outer.inner", in its place.
QStringList Keys(const QJsonObject& object, const QString& prefix = {})
{
    // An object {"a": {"b": 1}, "c": 2} gives a.b and c, without a itself. Arrays are not entered:
    // only their own key is listed.
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject())
            keys.append(Keys(it.value().toObject(), prefix + it.key() + QLatin1Char('.')));
        else
            keys.append(prefix + it.key());
    }
    return keys;
}

TEST(Documentation, TheReadmesOptionsTableNamesEveryOption)
{
    const QString table = TableRows(ReadSource("README.md"));
    ASSERT_FALSE(table.isEmpty());
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.help.isEmpty())
            continue; // --batch, in the usage above the table
        for (const QString& name : row.names) {
            // The name must follow a backtick and its dashes, and end at a backtick or at a space
            // before its value. A longer option that merely begins with the same letters therefore
            // does not count.
            const QString shown = (name.size() == 1 ? QStringLiteral("`-") : QStringLiteral("`--")) + name;
            EXPECT_TRUE(table.contains(shown + QLatin1Char('`')) || table.contains(shown + QLatin1Char(' ')))
                << name.toStdString();
        }
    }
}

// A summary and pictures with every field the program writes.
TEST(Documentation, BatchModesPageTellsEveryFieldOfTheJson)
{
    // Three pictures are needed because no single one can sensibly carry every field: one is
    // saved, one is dropped as a duplicate of it, and one failed. The values are neither zero nor
    // empty where a field is meant to show, in case it is written only when set.
    ManifestPicture saved;
    saved.position = 1;
    saved.address = QStringLiteral("https://shop.example/a.jpg");
    saved.bytes = 1000;
    saved.type = QStringLiteral("jpg");
    saved.size = QSize(10, 10);
    saved.sha256 = QStringLiteral("00");
    saved.kept = true;
    saved.sizeUnknown = true;
    saved.number = 1;
    saved.file = QStringLiteral("1.jpg");
    saved.via = QStringLiteral("link");
    saved.thumbnail = 2;
    saved.frame = QStringLiteral("https://shop.example/frame.html");
    // Starts from the saved picture and takes back what only a kept one has, its number and its
    // file.
    ManifestPicture duplicate = saved;
    duplicate.kept = false;
    duplicate.number = 0;
    duplicate.file.clear();
    duplicate.dropped = QStringLiteral("duplicate");
    duplicate.duplicateOf = 1;
    ManifestPicture failed;
    failed.position = 3;
    failed.failure = QStringLiteral("HTTP 404");

    BatchSummary summary;
    summary.manifestSeconds = 0.5;
    summary.hasPictures = true;
    // The summary holds each picture as compact JSON text, not as an object.
    for (const ManifestPicture& picture : {saved, duplicate, failed})
        summary.pictures.append(QJsonDocument(picture.toJson()).toJson(QJsonDocument::Compact));
    summary.error = QStringLiteral("stopped");
    summary.cancelled = true;
    // Reading the summary's own output back gives the names as they are really written, so a field
    // renamed in the code fails here until the page follows.
    const QJsonObject object = QJsonDocument::fromJson(summary.toJson()).object();

    QStringList fields = Keys(object);
    // Keys does not enter arrays, so the fields of a picture are taken from the pictures
    // themselves.
    for (const ManifestPicture& picture : {saved, duplicate, failed})
        fields.append(Keys(picture.toJson()));
    // The pictures share many fields; each name needs to be looked up only once.
    fields.removeDuplicates();
    const QString table = TableRows(ReadSource("docs/batch.md"));
    ASSERT_FALSE(table.isEmpty());
    // The backticks on both sides demand the whole name: a field inside an object must be written
    // as outer.inner, and a part of a longer name does not match.
    for (const QString& field : std::as_const(fields))
        EXPECT_TRUE(table.contains(QLatin1Char('`') + field + QLatin1Char('`'))) << field.toStdString();
}

} // namespace
