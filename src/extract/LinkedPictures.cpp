/*
 * Builds the list of pictures to measure from a reading of the page, and separately tells what the
 * page's links seem to lead to. ArrangePictures goes over the reading twice, own pictures first
 * and links second, because a link needs to know which addresses are listed already and where its
 * thumbnail ended up.
 */
#include "extract/LinkedPictures.h"

#include "extract/PictureRules.h"

#include <QHash>
#include <QSet>
#include <QUrl>

ArrangedPictures ArrangePictures(const QList<PictureElement>& read, const AddressPatterns& addresses,
                                 LinkedPictures links)
{
    ArrangedPictures arranged;
    PatternSearches searches(addresses);
    // Each way out goes through here, so that the failures are collected after the last search.
    const auto done = [&arranged, &searches] {
        arranged.patternFailures = searches.failures();
        return arranged;
    };
    QHash<int, int> newIndexes; // of the page's pictures, by their index in `read`
    QSet<QString> listed;
    for (int index = 0; index < read.size() && !searches.givenUp(); ++index) {
        const PictureElement& picture = read.at(index);
        if (picture.isLink())
            continue;
        ++arranged.read;
        if (!searches.admits(picture.src)) {
            ++arranged.leftOut;
            continue;
        }
        // The picture was still searched and counted, but is not listed, so a link to the same
        // address can be taken below.
        if (links == LinkedPictures::Only)
            continue;
        newIndexes.insert(index, int(arranged.pictures.size()));
        arranged.pictures.append(picture);
        // Only links are checked against this set; the page's own pictures may repeat an address.
        listed.insert(picture.src);
    }
    if (links == LinkedPictures::None || searches.givenUp())
        return done();
    for (const PictureElement& picture : read) {
        if (searches.givenUp())
            break;
        // `listed` is asked before the patterns, so a target already taken is not searched and
        // counted again.
        if (!picture.isLink() || listed.contains(picture.src) || !searches.admits(picture.src))
            continue;
        PictureElement link = picture;
        // If two of five own pictures were left out before it, the picture at index 4 is now at 2.
        link.thumbnail = newIndexes.value(picture.thumbnail, -1);
        arranged.pictures.append(link);
        listed.insert(link.src);
        ++arranged.links;
    }
    return done();
}

PageLinks CountPageLinks(const QList<PictureElement>& read)
{
    QSet<QString> own;
    for (const PictureElement& picture : read) {
        if (!picture.isLink())
            own.insert(picture.src);
    }
    PageLinks links;
    QSet<QString> counted;
    for (const PictureElement& link : read) {
        if (!link.isLink() || own.contains(link.src) || counted.contains(link.src))
            continue;
        const QString name = QUrl(link.src).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name such as ".jpg", with its only dot at 0, has no extension here.
        if (dot > 0 && !PictureTypeName(name.mid(dot + 1)).isEmpty()) {
            ++links.pictures;
        } else if (link.thumbnail >= 0) {
            ++links.aroundPictures;
        } else {
            // Not entered in `counted`: a later link to the same target may wrap a picture and
            // count then.
            continue;
        }
        counted.insert(link.src);
    }
    return links;
}
