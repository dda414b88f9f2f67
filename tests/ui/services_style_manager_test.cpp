/*
 * Checks DPI scaling of pixel sizes in style sheets, and how StyleManager reads named sheets from
 * files. scaleStyleSheet multiplies each px value and truncates the result. StyleManager splits
 * each file at @sheet lines, scales the text with the factor current at load time, and can still
 * hand out the unscaled text. The fixture writes sheet files into a temporary folder and resets
 * the scale and the manager after each test.
 */
#include "dpi_info.h"
#include "style_manager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DpiInfoTest, ScreenValuesArePositive)
{
    // With the test scale reset to 0,0, both screen values must still be positive.
    DPIinfo::getInstance()->setScaleForTest(0, 0);
    EXPECT_GT(DPIinfo::getInstance()->getDPI(), 0.0);
    EXPECT_GT(DPIinfo::getInstance()->getDPR(), 0.0);
}

TEST(DpiInfoTest, PixelSizesAreScaledAndTruncated)
{
    struct Case {
        const char* in;
        double scale;
        const char* want;
    };
    // Each px number is multiplied and truncated toward zero: 3 x 1.5 = 4.5 gives 4, 7 x 1.25 =
    // 8.75 gives 8, 1.5 x 2 gives 3, and -3 x 1.5 = -4.5 gives -4.
    const Case cases[] = {
        {"width: 12px;", 1.25, "width: 15px;"},
        {"margin: 3px;", 1.5, "margin: 4px;"},
        {"margin: 3px;", 1.0, "margin: 3px;"},
        {"border: 1px solid #D7E1EB; height: 28px;", 2.0, "border: 2px solid #D7E1EB; height: 56px;"},
        {"padding: 0px 6px 1px 7px;", 1.25, "padding: 0px 7px 1px 8px;"},
        {"width: 1.5px;", 2.0, "width: 3px;"},
        {"left: -3px;", 1.5, "left: -4px;"},                        // the sign stays, the size scales
        {"font-size: 9pt;", 2.0, "font-size: 9pt;"},                // points are left alone
        {"image: url(a12px.png);", 2.0, "image: url(a12px.png);"},  // not a size
        {"QWidget { %1 }", 2.0, "QWidget { %1 }"},
        {"", 2.0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DPIinfo::scaleStyleSheet(c.in, c.scale).toStdString(), c.want) << c.in << " x" << c.scale;
    }
    // getScaledStyleSheet uses the scale set here: 12 x 1.25 = 15.
    DPIinfo::getInstance()->setScaleForTest(1.25, 1.0);
    EXPECT_EQ(DPIinfo::getScaledStyleSheet("height: 12px;"), "height: 15px;");
    DPIinfo::getInstance()->setScaleForTest(0, 0);
}

class StyleManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sheet files go into m_dir, a temporary folder removed with the fixture. The scale is
        // fixed at 1 so that sizes stay as written.
        ASSERT_TRUE(m_dir.isValid());
        DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
    }
    void TearDown() override
    {
        DPIinfo::getInstance()->setScaleForTest(0, 0);
        // An empty file list drops the loaded sheets, so names from one test cannot satisfy the
        // next.
        StyleManager::getInstance()->initialize({});
        StyleManager::getInstance()->clearMissingNames();
    }
    // Returns the full path. A failed open is recorded as a test failure, but the path is still
    // returned.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(StyleManagerTest, SheetsAreReadByNameAndTheLaterFileWins)
{
    const QString first = write("first",
                                "/* comment before the first sheet */\n"
                                "@sheet shared\nQLabel { color: red; }\n"
                                "@sheet only_first\nQLabel { margin: 2px; }\n"
                                "@sheet twice\nold\n@sheet twice\nnew\n");
    const QString second = write("second",
                                 "@sheet shared\r\nQLabel { color: blue; }\r\n\r\n"
                                 "@sheet tab\nQWidget {\n%1}\n");
    // Four distinct names: shared, only_first, twice and tab. A repeated name counts once, and its
    // later definition wins, both within a file and across files.
    EXPECT_EQ(StyleManager::getInstance()->initialize({first, second}), 4);
    // The CRLF line ends and the blank line after the second file's shared sheet are trimmed away.
    EXPECT_EQ(getStyleSheet("shared", false), "QLabel { color: blue; }");
    EXPECT_EQ(getStyleSheet(QString("only_first"), false), "QLabel { margin: 2px; }");
    EXPECT_EQ(getStyleSheet("twice"), "new");
    // The tab sheet keeps its inner line break and %1; only the trailing line break is dropped.
    EXPECT_EQ(getStyleSheet("tab").arg("border: 0;"), "QWidget {\nborder: 0;}");
    EXPECT_TRUE(StyleManager::getInstance()->missingNames().isEmpty());
}

TEST_F(StyleManagerTest, PixelSizesAreScaledWhenTheFilesAreRead)
{
    const QString path = write("sheets", "@sheet box\nQWidget { width: 12px; }\n");
    DPIinfo::getInstance()->setScaleForTest(1.25, 1.0);
    ASSERT_EQ(StyleManager::getInstance()->initialize({path}), 1);
    // Scaling happens at initialize: 12 x 1.25 = 15px. Setting 2.0 afterwards does not rescale.
    DPIinfo::getInstance()->setScaleForTest(2.0, 1.0);  // a later change is not followed
    EXPECT_EQ(getStyleSheet("box", false), "QWidget { width: 15px; }");
    // true returns the text as written, without scaling.
    EXPECT_EQ(getStyleSheet("box", true), "QWidget { width: 12px; }");
}

TEST_F(StyleManagerTest, UnknownNamesGiveEmptyTextAndAreRecordedOnce)
{
    const QString path = write("sheets", "@sheet known\nQLabel {}\n");
    ASSERT_EQ(StyleManager::getInstance()->initialize({path}), 1);
    EXPECT_EQ(getStyleSheet("unknown", false), "");
    EXPECT_EQ(getStyleSheet("unknown", false), "");
    EXPECT_EQ(getStyleSheet("", false), "");
    // Each unknown name is recorded once, in the order first asked for, and the empty name is
    // recorded too.
    EXPECT_EQ(StyleManager::getInstance()->missingNames(), QStringList({"unknown", ""}));
}

TEST_F(StyleManagerTest, AnUnreadableFileIsReportedAndTheOthersStillLoad)
{
    const QString path = write("sheets", "@sheet known\nQLabel {}\n");
    // A missing file makes initialize return -1, yet the readable file after it still loads.
    EXPECT_EQ(StyleManager::getInstance()->initialize({m_dir.filePath("missing"), path}), -1);
    EXPECT_EQ(getStyleSheet("known"), "QLabel {}");
}

}  // namespace
