#include "batch/BatchHints.h"

#include "batch/BatchOptions.h"

namespace {

QString pictures(int count)
{
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

QString them(int count)
{
    return count == 1 ? QStringLiteral("it") : QStringLiteral("them");
}

// "--a", "--a and --b", "--a, --b and --c".
QString listed(const QStringList& options)
{
    if (options.size() <= 1)
        return options.join(QString());
    return options.mid(0, options.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + options.last();
}

// The rules that look at a picture's content, as given.
QStringList contentOptions(const PictureRules& rules)
{
    QStringList options;
    if (!rules.types.isEmpty())
        options.append(QStringLiteral("--type"));
    if (rules.minWidth > 0)
        options.append(QStringLiteral("--min-width"));
    if (rules.minHeight > 0)
        options.append(QStringLiteral("--min-height"));
    return options;
}

QString addressHint(const PictureRules& rules, int count)
{
    QStringList options;
    if (!rules.addresses.match.pattern().isEmpty())
        options.append(QStringLiteral("--match"));
    if (!rules.addresses.exclude.pattern().isEmpty())
        options.append(QStringLiteral("--exclude"));
    return QStringLiteral("%1 left out by %2 address (%3)")
        .arg(pictures(count), count == 1 ? QStringLiteral("its") : QStringLiteral("their"), listed(options));
}

// The minimum is the commonest reason for a wanted picture to be missing: a full-size photo of 40 KB is no rarity,
// and the pixel rules do not lift the minimum.
QString sizeHint(const BatchOptions& options, const LeftOutPictures& dropped)
{
    const int count = dropped.size;
    const int kilobytes = options.minimum.kilobytes;
    if (kilobytes <= 0)
        return QStringLiteral("%1 of 0 bytes left out").arg(pictures(count));
    QString hint = QStringLiteral("%1 of %2 KB or less left out").arg(pictures(count)).arg(kilobytes);
    const QStringList others = contentOptions(options.rules);
    if (others.isEmpty())
        return hint + QStringLiteral(": --min-kb 0 keeps %1").arg(them(count));
    if (options.minimum == SizeMinimum())
        hint += QStringLiteral(" by the default minimum, which applies beside %1").arg(listed(others));
    const int admitted = dropped.sizeOtherwiseKept;
    if (admitted == count)
        return hint + QStringLiteral(": --min-kb 0 keeps %1").arg(them(count));
    if (admitted > 0)
        return hint +
               QStringLiteral(": --min-kb 0 keeps %1 of them, the others fail %2").arg(admitted).arg(listed(others));
    return hint + QStringLiteral("; %1 %2 too")
                      .arg(count == 1 ? QStringLiteral("it fails") : QStringLiteral("they fail"), listed(others));
}

QString typeHint(const PictureRules& rules, const LeftOutPictures& dropped)
{
    const QString hint =
        QStringLiteral("%1 left out by --type %2").arg(pictures(dropped.type), rules.types.join(QLatin1Char(',')));
    if (dropped.typesLeftOut.isEmpty())
        return hint + QStringLiteral(", of no known picture type");
    return hint + QStringLiteral(", of the types %1: --type %2 keeps those")
                      .arg(dropped.typesLeftOut.join(QStringLiteral(", ")),
                           (rules.types + dropped.typesLeftOut).join(QLatin1Char(',')));
}

QString noAddressHint(const PictureRules& rules, int count)
{
    const QString hint = QStringLiteral("%1 without an address (an <img> without src) skipped").arg(pictures(count));
    if (rules.lazy)
        return hint;
    return hint + QStringLiteral(": --lazy reads the address a lazy-loading script would give %1").arg(them(count));
}

// What brings in the full pictures of the photo pages a gallery's links lead to, unless the run already reads them.
QString photoPagesAdvice(const PictureRules& rules)
{
    if (rules.followPages)
        return {};
    return QStringLiteral("--follow-pages takes the main picture of each photo page of the site");
}

// With --links, the targets that answered with something else than a picture: mostly the photo pages of a gallery,
// which show the full picture among the site's own.
QString linkTargetsHint(const PictureRules& rules, int count)
{
    const QString hint =
        count == 1
            ? QStringLiteral("1 link led to no picture (a web page or another file) and was left out")
            : QStringLiteral("%1 links led to no picture (web pages or other files) and were left out").arg(count);
    const QString advice = photoPagesAdvice(rules);
    return advice.isEmpty() ? hint : hint + QStringLiteral(": ") + advice;
}

// Without --links, when nothing was kept: a gallery of thumbnails keeps its pictures behind its links. Links around
// the page's pictures that name no picture type are photo pages or pictures at addresses without an extension;
// --links brings in the latter.
QString pageLinksHint(const PictureRules& rules, const PageLinks& links)
{
    QStringList parts;
    if (links.pictures > 0)
        parts.append(QStringLiteral("the page links to %1").arg(pictures(links.pictures)));
    if (links.aroundPictures > 0) {
        parts.append(QStringLiteral("%1 of %2 pictures link%3 to other addresses (photo pages, or pictures without an "
                                    "extension)")
                         .arg(links.aroundPictures)
                         .arg(parts.isEmpty() ? QStringLiteral("the page's") : QStringLiteral("its"),
                              links.aroundPictures == 1 ? QStringLiteral("s") : QString()));
    }
    QString option = links.aroundPictures > 0
                         ? QStringLiteral("--links adds those that are pictures")
                         : QStringLiteral("--links adds %1 (--links only: just those)").arg(them(links.pictures));
    const QString advice = photoPagesAdvice(rules);
    if (links.aroundPictures > 0 && !advice.isEmpty())
        option += QStringLiteral("; ") + advice;
    return QStringLiteral("nothing was kept, but %1: %2").arg(parts.join(QStringLiteral(" and ")), option);
}

} // namespace

QStringList BatchHints(const BatchOptions& options, const HintFacts& facts)
{
    const PictureRules& rules = options.rules;
    const LeftOutPictures& dropped = facts.dropped;
    QStringList hints;
    if (dropped.address > 0)
        hints.append(addressHint(rules, dropped.address));
    if (dropped.archived > 0) {
        hints.append(QStringLiteral("%1 left out: --archive records %2 as saved before")
                         .arg(pictures(dropped.archived), them(dropped.archived)));
    }
    if (dropped.size > 0)
        hints.append(sizeHint(options, dropped));
    if (dropped.type > 0)
        hints.append(typeHint(rules, dropped));
    if (dropped.width > 0) {
        hints.append(QStringLiteral("%1 narrower than %2 pixels left out by --min-width %2")
                         .arg(pictures(dropped.width))
                         .arg(rules.minWidth));
    }
    if (dropped.height > 0) {
        hints.append(QStringLiteral("%1 lower than %2 pixels left out by --min-height %2")
                         .arg(pictures(dropped.height))
                         .arg(rules.minHeight));
    }
    if (dropped.duplicate > 0) {
        hints.append(QStringLiteral("%1 left out by --unique: the same bytes as an earlier picture")
                         .arg(pictures(dropped.duplicate)));
    }
    if (facts.withoutAddress > 0)
        hints.append(noAddressHint(rules, facts.withoutAddress));
    if (facts.linksWithoutPicture > 0)
        hints.append(linkTargetsHint(rules, facts.linksWithoutPicture));
    if (facts.kept == 0 && rules.links == LinkedPictures::None && facts.pageLinks.any())
        hints.append(pageLinksHint(rules, facts.pageLinks));
    return hints;
}
