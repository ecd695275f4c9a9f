// Password hashes: the shipped account verifies with the password the build was given, and
// verification accepts exactly the password a hash was made from.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/password.h"
#include "store/user_statements.h"

#include <QFile>

#include <gtest/gtest.h>

namespace rm {
namespace {

// The build writes RM_ADMIN_PASSWORD here to hash it (data/CMakeLists.txt).
QString buildPassword()
{
    // RM_BINARY_DIR is pasted into the literal at compile time, so the path is absolute and does
    // not depend on the working directory.
    QFile file(QStringLiteral(RM_BINARY_DIR "/data/admin_password"));
    // An absent or unreadable file gives an empty string, which the test then rejects with its own
    // message instead of trying an empty password.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Only one trailing newline is dropped: "secret\n" gives "secret", while "secret\n\n" keeps
    // one newline.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

class InitialAccountTest : public test::StoreTest
{
};

TEST_F(InitialAccountTest, adminVerifiesWithTheBuildPasswordOnly)
{
    const QString password = buildPassword();
    ASSERT_FALSE(password.isEmpty()) << "the build's password file is missing";

    auto admin = findUser(db(), QStringLiteral("admin"));
    ASSERT_TRUE(admin.ok() && admin.value());
    EXPECT_EQ(admin.value()->text(u"PopeName"), QStringLiteral("Administrator"));
    const QString stored = admin.value()->text(u"UserPsw");
    // The stored value must be an argon2id encoded string, and it must differ from the clear
    // password.
    EXPECT_TRUE(stored.startsWith(QLatin1StringView("$argon2id$"))) << stored.toStdString();
    EXPECT_NE(stored, password);

    EXPECT_TRUE(verifyPassword(password, stored));
    // Near misses that must each fail. For "abc" they are "abcx", "ABC", "", " abc" and "ab". The
    // case flip upper-cases the password unless that changes nothing, and then lower-cases it.
    for (const QString &other :
         {password + u'x', password.toUpper() == password ? password.toLower() : password.toUpper(),
          QString(), QStringLiteral(" ") + password, password.left(password.size() - 1)})
        EXPECT_FALSE(verifyPassword(other, stored)) << other.toStdString();
    // The built database holds exactly this one account.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Tab_User")).toInt(), 1);
}

TEST(PasswordTest, hashesVerifyTheirPasswordOnlyAndAreSalted)
{
    const QString password = QStringLiteral("北京-Pa55'word%");
    const auto first = hashPassword(password);
    const auto second = hashPassword(password);
    ASSERT_TRUE(first && second);
    // Both hashes must still verify the same password below, so the difference can only come from
    // something other than the password.
    EXPECT_NE(*first, *second); // salted
    // The clear text must not appear anywhere inside the hash string.
    EXPECT_FALSE(first->contains(password));
    EXPECT_TRUE(verifyPassword(password, *first));
    EXPECT_TRUE(verifyPassword(password, *second));
    // A dropped last character and a single letter's change of case must each fail, with non-ASCII
    // text in the password.
    EXPECT_FALSE(verifyPassword(QStringLiteral("北京-Pa55'word"), *first));
    EXPECT_FALSE(verifyPassword(QStringLiteral("北京-pa55'word%"), *first));
}

TEST(PasswordTest, anythingButAHashOfOursFailsVerification)
{
    const auto hash = hashPassword(QStringLiteral("admin"));
    ASSERT_TRUE(hash);
    // None of these was made by hashPassword from "admin", so each must fail. This includes the
    // clear text "admin" itself and a well-formed argon2id prefix with an empty salt and digest.
    const QStringList stored{
        QString(),
        QStringLiteral("admin"),      // a password kept in clear
        QStringLiteral("2953008"),    // an old-style numeric digest
        hash->left(hash->size() - 2), // a truncated hash
        *hash + QString(200, u'A'),   // longer than any hash string
        QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$$"),
    };
    for (const QString &text : stored)
        EXPECT_FALSE(verifyPassword(QStringLiteral("admin"), text)) << text.toStdString();
}

} // namespace
} // namespace rm
