/*
 * Checks ImageManager and getGlobalImage against a temporary resource folder of solid-colour PNGs
 * that the fixture writes. Each test writes its files first, then start() initialises the manager
 * on them. A request names an image without its extension and gives a state, and the tests read
 * the centre pixel to tell which file answered. The scale is forced through DPIinfo so the @2x
 * choice can be tested. The manager's list of missing names is cleared after each test because the
 * singleton keeps it.
 */
#include "dpi_info.h"
#include "image_manager.h"
#include "ui_path_manager.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A resource folder with a few images made here, set as the program's.
class ImageManagerTest : public ::testing::Test {
protected:
    // The resource path ends in a slash and the images sit in its images subfolder. A scale of 1.0
    // makes the 1x files the ones chosen until a test changes it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_images = m_dir.path() + "/resource/images";
        ASSERT_TRUE(QDir().mkpath(m_images + "/sub"));
        UIPathManager::getInstance()->setPath("resource_path", m_dir.path() + "/resource/");
        DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
    }
    void TearDown() override
    {
        // Zero values replace the scale forced in SetUp. Both this scale and the missing names
        // live in singletons shared with later tests.
        DPIinfo::getInstance()->setScaleForTest(0, 0);
        ImageManager::getInstance()->clearMissingNames();
    }

    // A solid square of one colour, 8 pixels a side by default; the name may include a subfolder.
    void write(const QString& name, QColor colour, int edge = 8)
    {
        QImage img(edge, edge, QImage::Format_ARGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(m_images + "/" + name, "PNG")) << name.toStdString();
    }
    // Initialisation must follow the writes. Clearing here leaves each test's missing-name check
    // with only its own requests.
    void start()
    {
        ASSERT_EQ(ImageManager::getInstance()->initialize(0), 0);
        ImageManager::getInstance()->clearMissingNames();
    }
    // ARGB32 gives straight alpha for comparison; for an 8x8 image this reads pixel (4,4).
    static QRgb centre(const QPixmap& pm)
    {
        const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        return img.pixel(img.width() / 2, img.height() / 2);
    }

    QTemporaryDir m_dir;
    QString m_images;
};

TEST_F(ImageManagerTest, ImageFolderIsTheResourceFolderWithoutTrailingSlash)
{
    start();
    // cleanPath makes the comparison immune to doubled or trailing slashes in the expected folder.
    EXPECT_EQ(ImageManager::getInstance()->getImageFolder(), QDir::cleanPath(m_images));
    EXPECT_FALSE(ImageManager::getInstance()->getImageFolder().endsWith('/'));
}

TEST_F(ImageManagerTest, InitializeReportsAMissingFolder)
{
    // A resource path with nothing behind it makes initialize return -1 instead of 0.
    UIPathManager::getInstance()->setPath("resource_path", m_dir.path() + "/nowhere");
    EXPECT_EQ(ImageManager::getInstance()->initialize(0), -1);
}

TEST_F(ImageManagerTest, StateImagesFallBackToTheNormalOneAndDisabledIsGreyed)
{
    write("a.png", Qt::red);
    write("a_hover.png", Qt::green);
    write("b.png", Qt::red);
    write("b_disable.png", Qt::blue);
    start();

    struct Case {
        const char* name;
        int type;
        QRgb want;
    };
    const Case cases[] = {
        {"a", ImageManager::IT_NORMAL, qRgba(255, 0, 0, 255)},
        {"a", ImageManager::IT_HOVER, qRgba(0, 255, 0, 255)},
        {"a", ImageManager::IT_CLICK, qRgba(255, 0, 0, 255)},     // no a_click.png
        {"a", ImageManager::IT_DISABLE, qRgba(87, 87, 87, 127)},  // red greyed, half transparent
        {"b", ImageManager::IT_DISABLE, qRgba(0, 0, 255, 255)},   // its own disabled image
        {"a", 7, qRgba(255, 0, 0, 255)},                          // an unknown state: the normal one
    };
    for (const Case& c : cases) {
        const QPixmap pm = getGlobalImage(c.name, c.type);
        ASSERT_FALSE(pm.isNull()) << c.name << " " << c.type;
        const QRgb got = centre(pm);
        // A tolerance of 1 on each channel leaves room for rounding in the greying.
        EXPECT_NEAR(qRed(got), qRed(c.want), 1) << c.name << " " << c.type;
        EXPECT_NEAR(qGreen(got), qGreen(c.want), 1) << c.name << " " << c.type;
        EXPECT_NEAR(qBlue(got), qBlue(c.want), 1) << c.name << " " << c.type;
        EXPECT_NEAR(qAlpha(got), qAlpha(c.want), 1) << c.name << " " << c.type;
    }
    // Falling back to the normal image does not count as a missing name.
    EXPECT_TRUE(ImageManager::getInstance()->missingNames().isEmpty());
}

TEST_F(ImageManagerTest, BothOverloadsTakeAnIntOrAnImageType)
{
    write("c.png", Qt::red);
    start();
    // A plain int and the enum type are both passed, so each overload is called.
    EXPECT_FALSE(getGlobalImage("c", 0).isNull());
    EXPECT_FALSE(getGlobalImage(QString("c"), ImageManager::IT_NORMAL).isNull());
    EXPECT_FALSE(getGlobalImage(QStringLiteral("c"), ImageManager::IT_HOVER).isNull());
}

TEST_F(ImageManagerTest, DoubleSizeImageIsUsedAtPixelRatioTwo)
{
    write("d.png", Qt::red, 8);
    write("d@2x.png", Qt::green, 16);
    write("e.png", Qt::red, 8);             // no @2x
    write("d_hover@2x.png", Qt::blue, 16);  // no 1x hover
    start();

    const QPixmap normal = getGlobalImage("d", 0);
    EXPECT_EQ(normal.size(), QSize(8, 8));
    EXPECT_EQ(normal.devicePixelRatio(), 1.0);

    // At scale 2 the @2x file is chosen: 16x16 pixels at ratio 2, which is still 8x8 in logical
    // size.
    DPIinfo::getInstance()->setScaleForTest(2.0, 2.0);
    const QPixmap hi = getGlobalImage("d", 0);
    EXPECT_EQ(hi.size(), QSize(16, 16));
    EXPECT_EQ(hi.devicePixelRatio(), 2.0);
    EXPECT_EQ(QColor(centre(hi)), QColor(Qt::green));
    EXPECT_EQ(QColor(centre(getGlobalImage("d", ImageManager::IT_HOVER))), QColor(Qt::blue));

    const QPixmap only_1x = getGlobalImage("e", 0);
    EXPECT_EQ(only_1x.size(), QSize(8, 8));
    EXPECT_EQ(only_1x.devicePixelRatio(), 1.0);
    // Greying keeps the ratio of the image it greys.
    EXPECT_EQ(getGlobalImage("d", ImageManager::IT_DISABLE).devicePixelRatio(), 2.0);
}

TEST_F(ImageManagerTest, SubFoldersAreAllowed)
{
    // The name carries the subfolder but no extension.
    write("sub/f.png", Qt::red);
    start();
    EXPECT_FALSE(getGlobalImage("sub/f", 0).isNull());
}

TEST_F(ImageManagerTest, UnknownAndHostileNamesGiveNothingAndAreRecordedOnce)
{
    write("g.png", Qt::red);
    start();
    // A file outside the image folder that a name might try to reach.
    QImage outside(4, 4, QImage::Format_ARGB32);
    outside.fill(Qt::red);
    // secret.png sits in resource, one level above the image folder, so "../secret" would reach it
    // if names were not kept inside that folder.
    ASSERT_TRUE(outside.save(m_dir.path() + "/resource/secret.png"));

    // The names are a missing one, a parent climb, an absolute path, a climb that would land on
    // the existing g.png, a backslash, an empty name and a drive-letter path.
    const QStringList names = {"nope", "../secret", "/etc/passwd", "sub/../g", "a\\b", "", "C:/x"};
    for (const QString& name : names) {
        EXPECT_TRUE(getGlobalImage(name, 0).isNull()) << name.toStdString();
        EXPECT_TRUE(getGlobalImage(name, ImageManager::IT_HOVER).isNull()) << name.toStdString();
    }
    // Each name is asked for twice, in the normal and hover states, yet appears once, in the order
    // first asked.
    EXPECT_EQ(ImageManager::getInstance()->missingNames(), names);
}
}  // namespace
