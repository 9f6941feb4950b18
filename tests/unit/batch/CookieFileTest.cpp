/*
 * Checks how cookie files in the tab-separated Netscape layout are read, in two parts. The table
 * cases pass bytes straight to ReadCookieText and compare the parsed cookies or the error that
 * names the bad line. The file cases go through ReadCookieFile, which must turn down special and
 * oversized files. In both parts, a case that expects an error expects no cookies with it.
 */
#include "batch/CookieFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CookieCase
{
    const char* name;
    QByteArray text;
    QList<FileCookie> expected;
    QString error;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in
// failures instead of the bytes of the struct.
void PrintTo(const CookieCase& cookieCase, std::ostream* out)
{
    *out << cookieCase.name;
}

// Builds a cookie as it should look after parsing, so the domain is given without the leading dot
// it may have in the file.
FileCookie cookie(int line, const char* domain, bool subdomains, const char* path, bool secure, qint64 expires,
                  const char* name, const char* value, bool httpOnly = false)
{
    FileCookie made;
    made.line = line;
    made.httpOnly = httpOnly;
    made.cookie.domain = QString::fromUtf8(domain);
    made.cookie.includeSubdomains = subdomains;
    made.cookie.path = QString::fromUtf8(path);
    made.cookie.secure = secure;
    made.cookie.expires = expires;
    made.cookie.name = QString::fromUtf8(name);
    made.cookie.value = QString::fromUtf8(value);
    return made;
}

// The tail shared by both messages about a wrong number of fields; each case puts its line and
// count in front.
const QString kFields = QStringLiteral("where a cookie has 7 separated by tabs (domain, include-subdomains, path, "
                                       "secure, expiry, name, value)");

std::vector<CookieCase> cookieCases()
{
    // A trailing tab still makes a seventh field, so EmptyValueAndCaseOfFlags gives an empty
    // value, while TooFewFields lacks that tab and has 6. SpacesInsteadOfTabs has 1 field because
    // spaces do not separate.
    return {
        {"AsExportersWriteIt",
         "# Netscape HTTP Cookie File\n"
         "# https://curl.se/docs/http-cookies.html\n"
         "\n"
         ".example.com\tTRUE\t/\tTRUE\t1893456000\tsid\tabc=def\n"
         "shop.example.com\tFALSE\t/basket\tFALSE\t0\tbasket\t7\n",
         {cookie(4, "example.com", true, "/", true, 1893456000, "sid", "abc=def"),
          cookie(5, "shop.example.com", false, "/basket", false, 0, "basket", "7")},
         {}},
        {"HttpOnlyPrefixIsNoComment",
         "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\tlogin\tyes\r\n#HttpOnly is not a cookie\n",
         {cookie(1, "example.com", true, "/", false, 0, "login", "yes", true)},
         {}},
        {"EmptyValueAndCaseOfFlags",
         "127.0.0.1\tfalse\t/\tfalse\t0\tempty\t\n\t \n",
         {cookie(1, "127.0.0.1", false, "/", false, 0, "empty", "")},
         {}},
        {"TooFewFields",
         "# ok\nexample.com\tTRUE\t/\tFALSE\t0\tsid\n",
         {},
         QStringLiteral("line 2: 6 fields ") + kFields},
        {"SpacesInsteadOfTabs",
         "example.com TRUE / FALSE 0 sid 1\n",
         {},
         QStringLiteral("line 1: 1 fields ") + kFields},
        {"FlagNeitherTrueNorFalse",
         "example.com\tyes\t/\tFALSE\t0\tsid\t1\n",
         {},
         QStringLiteral("line 1: include-subdomains must be TRUE or FALSE")},
        {"SecureNeitherTrueNorFalse",
         "example.com\tTRUE\t/\t1\t0\tsid\t1\n",
         {},
         QStringLiteral("line 1: secure must be TRUE or FALSE")},
        {"ExpiryNoNumber",
         "example.com\tTRUE\t/\tFALSE\tsoon\tsid\t1\n",
         {},
         QStringLiteral("line 1: the expiry must be a whole number of seconds since 1970, 0 for a cookie of the "
                        "session")},
        {"PathNotFromTheRoot",
         "example.com\tTRUE\tbasket\tFALSE\t0\tsid\t1\n",
         {},
         QStringLiteral("line 1: the path must start with /")},
        {"NoName",
         "example.com\tTRUE\t/\tFALSE\t0\t\t1\n",
         {},
         QStringLiteral("line 1: the cookie has no name, or one with a space, \"=\", \";\" or a control character")},
        {"ValueThatWouldSplitTheHeader",
         "example.com\tTRUE\t/\tFALSE\t0\tsid\ta;b\n",
         {},
         QStringLiteral("line 1: the value of cookie sid holds \";\" or a control character")},
        {"NoDomain", ".\tTRUE\t/\tFALSE\t0\tsid\t1\n", {}, QStringLiteral("line 1: the domain is no host name")},
    };
}

class CookieFileTest : public ::testing::TestWithParam<CookieCase>
{
};

TEST_P(CookieFileTest, ReadsTheCookiesOrNamesTheBadLine)
{
    const CookieCase& cookieCase = GetParam();
    const CookieFileText read = ReadCookieText(cookieCase.text);
    EXPECT_EQ(read.error.toStdString(), cookieCase.error.toStdString());
    // ASSERT, because the loop below uses the indexes of cookies on expected as well.
    ASSERT_EQ(read.cookies.size(), cookieCase.expected.size());
    for (qsizetype i = 0; i < read.cookies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.cookies.at(i).line, cookieCase.expected.at(i).line);
        EXPECT_EQ(read.cookies.at(i).httpOnly, cookieCase.expected.at(i).httpOnly);
        EXPECT_TRUE(read.cookies.at(i).cookie == cookieCase.expected.at(i).cookie)
            << read.cookies.at(i).cookie.name.toStdString();
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique,
// so a new case needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, CookieFileTest, ::testing::ValuesIn(cookieCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Only a regular file of a sane size is read: a FIFO or a device (which never ends) is refused at once, and so is a
// file larger than any cookies.txt.
TEST(CookieFileReadTest, OnlyARegularFileOfASaneSizeIsRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that opened it plainly would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit; resize sets the length without the test having to write that
        // much data.
        ASSERT_TRUE(file.resize(kMostCookieFileBytes + 1));
    }
    const QString good = folder.filePath(QStringLiteral("cookies.txt"));
    {
        // The inner scope closes the file, which flushes the line to disk before ReadCookieFile
        // looks at it.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shop.example\tFALSE\t/\tFALSE\t0\tsid\t42\n");
    }
    const struct
    {
        QString path;
        QString error;
    } cases[] = {
        {fifo, QStringLiteral("cannot read %1: is not a regular file but a FIFO").arg(fifo)},
        {QStringLiteral("/dev/zero"), QStringLiteral("cannot read /dev/zero: is not a regular file but a device")},
        {folder.path(), QStringLiteral("cannot read %1: is not a regular file but a folder").arg(folder.path())},
        {huge, QStringLiteral("cannot read %1: is larger than 64 MiB").arg(huge)},
        {good, QString()},
    };
    for (const auto& file : cases) {
        const CookieFileText read = ReadCookieFile(file.path);
        EXPECT_EQ(read.error.toStdString(), file.error.toStdString());
        EXPECT_EQ(read.cookies.size(), file.error.isEmpty() ? 1 : 0) << file.path.toStdString();
    }
}

} // namespace
