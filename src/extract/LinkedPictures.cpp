#include "extract/LinkedPictures.h"

#include <QHash>
#include <QSet>

ArrangedPictures ArrangePictures(const QList<PictureElement>& read, const AddressPatterns& addresses,
                                 LinkedPictures links)
{
    ArrangedPictures arranged;
    PatternSearches searches(addresses);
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
        if (links == LinkedPictures::Only)
            continue;
        newIndexes.insert(index, int(arranged.pictures.size()));
        arranged.pictures.append(picture);
        listed.insert(picture.src);
    }
    if (links == LinkedPictures::None || searches.givenUp())
        return done();
    for (const PictureElement& picture : read) {
        if (searches.givenUp())
            break;
        if (!picture.isLink() || listed.contains(picture.src) || !searches.admits(picture.src))
            continue;
        PictureElement link = picture;
        link.thumbnail = newIndexes.value(picture.thumbnail, -1);
        arranged.pictures.append(link);
        listed.insert(link.src);
        ++arranged.links;
    }
    return done();
}
