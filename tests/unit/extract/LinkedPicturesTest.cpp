// The list a run measures from the page's pictures and the targets of its links.
#include "extract/LinkedPictures.h"

#include <gtest/gtest.h>

namespace {

PictureElement picture(const char* address)
{
    PictureElement element;
    element.src = QString::fromLatin1(address);
    return element;
}

PictureElement link(const char* address, int thumbnail)
{
    PictureElement element = picture(address);
    element.via = PictureVia::Link;
    element.thumbnail = thumbnail;
    return element;
}

// "address" for a picture of the page, "address>thumbnail" for a link.
QStringList shown(const QList<PictureElement>& pictures)
{
    QStringList lines;
    for (const PictureElement& element : pictures) {
        lines.append(!element.isLink() ? element.src
                                       : element.src + QLatin1Char('>') + QString::number(element.thumbnail));
    }
    return lines;
}

// Two thumbnails, each linked to its full size; the first full size linked twice, a link to the first thumbnail
// itself, and a link around no picture.
const QList<PictureElement> kRead{
    picture("t/a.jpg"),     picture("t/b.jpg"),  link("full/a.jpg", 0),  link("full/b.jpg", 1),
    link("full/a.jpg", -1), link("t/a.jpg", -1), link("about.html", -1),
};

TEST(LinkedPicturesTest, PicturesThenEachLinkTargetOnceWithItsThumbnail)
{
    AddressPatterns noThumbB;
    ASSERT_TRUE(ReadAddressPattern(QStringLiteral("exclude"), QStringLiteral("t/b"), noThumbB.exclude).isEmpty());
    AddressPatterns onlyFull;
    ASSERT_TRUE(ReadAddressPattern(QStringLiteral("match"), QStringLiteral("full/"), onlyFull.match).isEmpty());
    const struct
    {
        const char* name;
        LinkedPictures links;
        AddressPatterns patterns;
        QStringList expected;
        int leftOut;
    } cases[] = {
        {"without links", LinkedPictures::None, {}, {"t/a.jpg", "t/b.jpg"}, 0},
        {"with links",
         LinkedPictures::Add,
         {},
         {"t/a.jpg", "t/b.jpg", "full/a.jpg>0", "full/b.jpg>1", "about.html>-1"},
         0},
        {"a thumbnail left out",
         LinkedPictures::Add,
         noThumbB,
         {"t/a.jpg", "full/a.jpg>0", "full/b.jpg>-1", "about.html>-1"},
         1},
        {"patterns choose links too", LinkedPictures::Add, onlyFull, {"full/a.jpg>-1", "full/b.jpg>-1"}, 2},
        {"only links", LinkedPictures::Only, {}, {"full/a.jpg>-1", "full/b.jpg>-1", "t/a.jpg>-1", "about.html>-1"}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ArrangedPictures arranged = ArrangePictures(kRead, row.patterns, row.links);
        EXPECT_EQ(shown(arranged.pictures), row.expected);
        EXPECT_EQ(arranged.read, 2);
        EXPECT_EQ(arranged.leftOut, row.leftOut);
        EXPECT_EQ(arranged.links, int(std::count_if(row.expected.begin(), row.expected.end(), [](const QString& line) {
                      return line.contains(QLatin1Char('>'));
                  })));
    }
}

// A pattern that backtracks without end makes the regular-expression engine give its search up (its match limit) in
// long addresses: such an address is never let through, and the pattern is reported once, with counts.
const QString kRunaway = QStringLiteral("(a+)+b|\\.gif$");

QString runawayAddress(int index)
{
    return QStringLiteral("http://h/") + QString(40, QLatin1Char('a')) + QStringLiteral("!%1.gif").arg(index);
}

TEST(LinkedPicturesTest, AnAddressWhoseSearchIsGivenUpIsLeftOutAndThePatternReported)
{
    QList<PictureElement> read;
    for (const char* address : {"http://h/1.jpg", "http://h/2.gif", "http://h/3.jpg"})
        read.append(picture(address));
    read.append(PictureElement{});
    read.last().src = runawayAddress(4);
    read.append(picture("http://h/5.jpg"));
    const struct
    {
        const char* name;
        PatternFailure::Option option;
        QStringList expected;
    } cases[] = {
        // Excluded: the search given up counts as a match, to leave out.
        {"exclude", PatternFailure::Option::Exclude, {"http://h/1.jpg", "http://h/3.jpg", "http://h/5.jpg"}},
        // Matched: the search given up counts as no match.
        {"match", PatternFailure::Option::Match, {"http://h/2.gif"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        AddressPatterns patterns;
        QRegularExpression& pattern = row.option == PatternFailure::Option::Match ? patterns.match : patterns.exclude;
        ASSERT_TRUE(ReadAddressPattern(QStringLiteral("p"), kRunaway, pattern).isEmpty());

        const ArrangedPictures arranged = ArrangePictures(read, patterns, LinkedPictures::None);

        EXPECT_EQ(shown(arranged.pictures), row.expected);
        EXPECT_EQ(arranged.leftOut, 5 - row.expected.size());
        EXPECT_EQ(arranged.patternFailures, (QList<PatternFailure>{{row.option, kRunaway, 1, 5, false}}));
    }
}

// Given up in each of the first addresses, the pattern is at fault: the arranging stops there, and the extraction
// is to end before anything is downloaded.
TEST(LinkedPicturesTest, APatternGivenUpFromTheStartStopsTheArranging)
{
    QList<PictureElement> read;
    for (int index = 0; index < 50; ++index) {
        read.append(PictureElement{});
        read.last().src = runawayAddress(index);
    }
    AddressPatterns patterns;
    ASSERT_TRUE(ReadAddressPattern(QStringLiteral("exclude"), kRunaway, patterns.exclude).isEmpty());

    const ArrangedPictures arranged = ArrangePictures(read, patterns, LinkedPictures::Add);

    EXPECT_TRUE(arranged.pictures.isEmpty());
    EXPECT_EQ(arranged.patternFailures,
              (QList<PatternFailure>{{PatternFailure::Option::Exclude, kRunaway, PatternSearches::kFirstAddresses,
                                      PatternSearches::kFirstAddresses, true}}));

    // A page of one such address fails from the start too.
    const ArrangedPictures one = ArrangePictures(read.mid(0, 1), patterns, LinkedPictures::None);
    ASSERT_EQ(one.patternFailures.size(), 1);
    EXPECT_TRUE(one.patternFailures.first().fromTheStart);
}

} // namespace

namespace {

// By their addresses alone: links that name a picture type, and the other links around the page's pictures, which
// may be photo pages or pictures at addresses without an extension.
TEST(PageLinksTest, CountsLinksToPicturesAndLinksAroundPicturesOnceEach)
{
    const struct
    {
        const char* name;
        QList<PictureElement> read;
        int pictures;
        int aroundPictures;
    } cases[] = {
        {"NoLinks", {picture("t/a.jpg")}, 0, 0},
        {"LinksToPictures",
         {picture("t/a.jpg"), link("http://x/full/a.JPG", 0), link("http://x/b.jpeg?w=2", -1), link("http://x/c.webp", -1)},
         3,
         0},
        {"PhotoPagesAroundThumbnails",
         {picture("t/a.jpg"), picture("t/b.jpg"), link("http://x/photo/1", 0), link("http://x/photo/2.html", 1)},
         0,
         2},
        {"EachTargetOnce",
         {picture("t/a.jpg"), link("http://x/full/a.jpg", 0), link("http://x/full/a.jpg", -1),
          link("http://x/photo/1", 0), link("http://x/photo/1", 0)},
         1,
         1},
        // A link to a picture the page shows itself, and links around nothing that name no picture: menus, pages.
        {"NeitherPicturesNorAroundThem",
         {picture("http://x/t/a.jpg"), link("http://x/t/a.jpg", -1), link("http://x/about.html", -1),
          link("http://x/photos/", -1)},
         0,
         0},
    };
    for (const auto& c : cases) {
        const PageLinks links = CountPageLinks(c.read);
        EXPECT_EQ(links.pictures, c.pictures) << c.name;
        EXPECT_EQ(links.aroundPictures, c.aroundPictures) << c.name;
        EXPECT_EQ(links.any(), c.pictures + c.aroundPictures > 0) << c.name;
    }
}

} // namespace
