#include "app/updates/UpdateFeed.h"
#include "updates/UpdateTestKit.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::feedDocument;
using testing::feedItem;
using testing::signedFeed;
using testing::SigningKey;

const QString archive = QStringLiteral("https://updates.example.com/Hushmark-0.2.0.AppImage");

TEST(UpdateFeed, OnlyTheSignedBytesAreAccepted)
{
    SigningKey key;
    SigningKey other;
    const QByteArray xml = feedDocument({feedItem(QStringLiteral("0.2.0"), archive, 10, QByteArray(64, 'x'))});
    const QByteArray good = signedFeed(xml, key);
    ASSERT_EQ(UpdateFeed::verified(good, key.publicKey()), xml);
    EXPECT_EQ(UpdateFeed::verified(good.trimmed() + "\r\n\n", key.publicKey()), xml);

    QByteArray flipped = good;
    flipped[xml.indexOf("0.2.0")] = '9';
    QByteArray prefixed = " " + good;
    QByteArray afterTrailer = good + "<!-- more -->";
    QByteArray shortSignature = good;
    shortSignature.replace("== -->", "= -->");
    const QByteArray cases[] = {
        flipped, prefixed, afterTrailer, shortSignature, xml, signedFeed(xml, other),
        xml + "<!-- hm-signature:  -->", xml + "<!-- hm-signature: " + key.sign(xml).toBase64(QByteArray::OmitTrailingEquals) + " -->",
    };
    for (const QByteArray& feed : cases) EXPECT_FALSE(UpdateFeed::verified(feed, key.publicKey())) << feed.right(100).toStdString();
    EXPECT_FALSE(UpdateFeed::verified(good, QByteArray(32, '\0')));
}

TEST(UpdateFeed, ItemsAreRead)
{
    const QByteArray signature = QByteArray(64, '\x05');
    const QByteArray xml = feedDocument({
        feedItem(QStringLiteral("0.2.0"), archive, 4096, signature),
        "<item><version> 0.3 </version><enclosure url=\"https://updates.example.com/H.zip\" length=\"-4\" signature=\"bad\"/></item>",
        "<item><title>No archive</title><version>0.4.0</version></item>",
    });
    const auto items = UpdateFeed::parse(xml);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    const UpdateItem& first = (*items)[0];
    EXPECT_EQ(first.title, QStringLiteral("Hushmark 0.2.0"));
    EXPECT_EQ(first.version, QStringLiteral("0.2.0"));
    EXPECT_EQ(first.notes, QStringLiteral("Notes for 0.2.0 & more"));
    EXPECT_EQ(first.archive, QUrl(archive));
    EXPECT_EQ(first.length, 4096);
    EXPECT_EQ(first.signature, signature);
    EXPECT_EQ(first.installationType, QStringLiteral("application"));
    // A missing installation type counts as an application; bad numbers are dropped.
    EXPECT_EQ((*items)[1].installationType, QStringLiteral("application"));
    EXPECT_EQ((*items)[1].length, -1);
    EXPECT_TRUE((*items)[1].signature.isEmpty());
    EXPECT_FALSE((*items)[2].archive);

    const QByteArray refused[] = {
        "<rss><channel><item>",
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel>&a;</channel></rss>",
        "<!DOCTYPE rss SYSTEM \"file:///etc/passwd\"><rss/>",
        "not xml",
    };
    for (const QByteArray& feed : refused) EXPECT_FALSE(UpdateFeed::parse(feed)) << feed.toStdString();
}

TEST(UpdateFeed, NewestReleaseNewerThanTheRunningOne)
{
    const auto item = [](const char* version) {
        UpdateItem i;
        i.version = QString::fromUtf8(version);
        return i;
    };
    struct Case {
        std::vector<UpdateItem> items;
        const char* chosen;  // null: none
    };
    const Case cases[] = {
        {{item("0.2.0"), item("0.10.0"), item("0.9.1")}, "0.10.0"},
        {{item("0.1.0"), item("0.0.9")}, nullptr},          // the running version and a downgrade
        {{item("0.1"), item("0.1.0.0")}, nullptr},          // the same version written shorter or longer
        {{item("0.1.0.1")}, "0.1.0.1"},
        {{item("1.0-beta"), item("v2.0"), item(""), item("1..0"), item("99999999999")}, nullptr},
        {{item(" 0.3.0 "), item("0.3.0")}, " 0.3.0 "},    // the first of equals
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        const auto chosen = UpdateFeed::newest(c.items, QStringLiteral("0.1.0"));
        if (!c.chosen) {
            EXPECT_FALSE(chosen) << chosen->version.toStdString();
        } else {
            ASSERT_TRUE(chosen) << c.chosen;
            EXPECT_EQ(chosen->version, QString::fromUtf8(c.chosen));
        }
    }
}

} // namespace
} // namespace hushmark
