#pragma once

#include "extract/PictureRules.h"

#include <QString>
#include <QStringList>

#include <variant>

// The extraction options as the dialog's fields hold them: switches as they are, numbers and patterns as typed.
struct ExtractionOptionTexts
{
    bool lazy = false;
    LinkedPictures links = LinkedPictures::None;
    bool followPages = false;
    bool frames = false;
    bool largestCandidates = false;
    bool backgrounds = false;
    QString minWidth;
    QString minHeight;
    QStringList types;
    bool unique = false;
    QString match;
    QString exclude;
    QString retries;
    QString connections;

    static ExtractionOptionTexts of(const PictureRules& rules);
};

// The rules the fields give, or why they give none, in the words of the dialog.
std::variant<PictureRules, QString> RulesFromTexts(const ExtractionOptionTexts& texts);

// The rules that differ from the defaults, for the hint line: "链接图片、懒加载"; empty when none does.
QString RulesInForce(const PictureRules& rules);
