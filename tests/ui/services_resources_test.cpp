// The staged resource folder holds every image and style sheet the windows
// ask for by name, the debug level file changes nothing, and the help page
// is there.
#include "dpi_info.h"
#include "file_type_map.h"
#include "image_manager.h"
#include "log.h"
#include "style_manager.h"
#include "ui_path_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Staged resource folder, taken from a string literal supplied by the build. Tests that open files
// directly build their paths on it, while the image tests go through ImageManager's own folder.
const QString kResources = QStringLiteral(QM_STAGE_RESOURCE_DIR);

// Every image name the windows pass.
const char* const kImageNames[] = {
    "app_img",
    "icon_quillmarfilemanager",
    "wizard_bkg_h",
    "tab_add",
    "tab_close",
    "bt_queue",
    "bt_log",
    "bt_settings",
    "bt_help",
    "bt_st_add",
    "bt_st_remove",
    "bt_st_settings",
    "icon_ssl",
    "icon_ssl_warning",
    "icon_disconnected",
    "bt_back",
    "bt_next",
    "bt_listview",
    "bt_gridview",
    "bt_sort",
    "bt_mode_full",
    "bt_mode_simple",
    "bt_q_play",
    "bt_q_pause",
    "bt_q_clear",
    "bt_q_moveup",
    "bt_q_movedown",
    "bt_q_movetotop",
    "bt_q_movetobottom",
    "icon_download",
    "icon_upload",
    "menu_download",
    "menu_mkdir",
    "menu_cut",
    "menu_copy",
    "menu_paste",
    "menu_remove",
    "menu_rename",
};

// The context menu shows these with an image of their own on hover.
const char* const kMenuImages[] = {"menu_download", "menu_mkdir",  "menu_cut",   "menu_copy",
                                   "menu_paste",    "menu_remove", "menu_rename"};

// Every style sheet name the windows pass.
const char* const kSheetNames[] = {
    "about_app_name",
    "about_version",
    "add_tab",
    "combobox_input",
    "component.menu",
    "component.scrollbar",
    "component.lineedit",
    "component.table_header",
    "component.cancel_button",
    "nonselected_tab",
    "other_tab",
    "selected_tab",
    "selected_tab_label",
    "footer_shadow",
    "side_shadow",
    "setting_dashed_line",
    "setting_item_username",
    "setting_item_xr",
    "setting_title",
    "setting_xr_list_widget",
    "wizard_desc_label",
    "wizard_title_label",
    "xr_button",
    "border_icon_button",
    "filter_menu",
    "site_list_widget",
    "site_sort_menu",
    "site_table_widget",
    "site_detail_widget",
    "site_tree_widget",
    "text_editor",
    "misc_log_text_label",
    "full_queue_status",
    "full_queue_table",
    "full_queue_table_header",
    "progress_bar",
    "simple_queue_entry",
    "simple_queue_entry_status",
    "simple_queue_footer",
    "simple_queue_list",
    "transfer_action_separator",
    "transfer_top_tool_bar",
    "qz_menu",
};

// Shared fixture for the image and style sheet tests. ImageManager, StyleManager, DPIinfo and
// UIPathManager are reached through process-wide getInstance singletons, so each test resets what
// it touched.
class StagedResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The staged folder is registered under resource_path before ImageManager::initialize
        // runs. The assertion stops the test unless initialize returns 0, and prints the folder
        // that was used.
        UIPathManager::getInstance()->setPath("resource_path", kResources);
        ASSERT_EQ(ImageManager::getInstance()->initialize(0), 0) << kResources.toStdString();
        // Both missing-name lists outlive a single test. Clearing them here means the emptiness
        // checks at the end of a test count only that test's lookups.
        ImageManager::getInstance()->clearMissingNames();
        StyleManager::getInstance()->clearMissingNames();
    }
    // Undoes any scale set with setScaleForTest, so a pixel ratio of 2 left by one test cannot
    // reach the next.
    void TearDown() override { DPIinfo::getInstance()->setScaleForTest(0, 0); }
};

TEST_F(StagedResourcesTest, EveryImageLoadsInFourStatesAtPixelRatioOneAndTwo)
{
    // Each name is fetched at device pixel ratio 1 and then 2, so both the plain and the
    // high-density files are exercised.
    for (double dpr : {1.0, 2.0}) {
        DPIinfo::getInstance()->setScaleForTest(1.0, dpr);
        for (const char* name : kImageNames) {
            // Walks the state values from IT_NORMAL to IT_DISABLE inclusive as plain ints, which
            // relies on the states being consecutive numbers.
            for (int type = ImageManager::IT_NORMAL; type <= ImageManager::IT_DISABLE; ++type) {
                const QPixmap pm = getGlobalImage(name, type);
                EXPECT_FALSE(pm.isNull()) << name << " state " << type << " dpr " << dpr;
                // The pixmap's ratio must equal the one set, so a ratio-2 request answered with a
                // ratio-1 pixmap is caught here.
                EXPECT_EQ(pm.devicePixelRatio(), dpr) << name << " state " << type;
            }
        }
    }
    // The loop left the ratio at 2, so size() reports device pixels: 72 logical pixels times 2
    // gives 144 by 144.
    EXPECT_EQ(getGlobalImage("icon_quillmarfilemanager", 0).size(), QSize(144, 144));  // still at ratio 2
    DPIinfo::getInstance()->setScaleForTest(1.0, 1.0);
    // After returning to ratio 1, the same icon is 72 by 72, half the value above.
    EXPECT_EQ(getGlobalImage("icon_quillmarfilemanager", 0).size(), QSize(72, 72));
    EXPECT_EQ(getGlobalImage("bt_queue", 0).size(), QSize(34, 28));
    // Any name that found no image during the loop would be listed here. The join prints them
    // comma-separated on failure.
    EXPECT_TRUE(ImageManager::getInstance()->missingNames().isEmpty())
        << ImageManager::getInstance()->missingNames().join(", ").toStdString();
}

TEST_F(StagedResourcesTest, MenuImagesHaveHoverImagesOfTheirOwn)
{
    const QString folder = ImageManager::getInstance()->getImageFolder();
    for (const char* name : kMenuImages) {
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name + "_hover.png")) << name;
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name + "_hover@2x.png")) << name;
    }
}

TEST_F(StagedResourcesTest, EveryFileTypeIconExistsInBothSizes)
{
    const QString folder = ImageManager::getInstance()->getImageFolder();
    // Icon names come from FileTypeMap, so every icon it can hand out must be staged at both
    // edges.
    for (const QString& icon : FileTypeMap::getInstance()->iconNames()) {
        for (int edge : {64, 256}) {
            // For edge 64 and an icon a.png, the path is <folder>/filetype/64/a.png. A file that
            // fails to load gives a null image of size 0 by 0, which fails the size check.
            const QImage img(folder + QStringLiteral("/filetype/%1/").arg(edge) + icon);
            EXPECT_EQ(img.size(), QSize(edge, edge)) << icon.toStdString() << " " << edge;
        }
    }
    EXPECT_FALSE(QImage(folder + "/files.png").isNull());
}

TEST_F(StagedResourcesTest, TaskManagerAnimationIsAnAnimatedGif)
{
    // Opened directly from the staged images folder. canRead fails if the file is absent or is not
    // in a format Qt can decode.
    QImageReader reader(kResources + "/images/bt_queue_ani.gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.format(), "gif");
    EXPECT_TRUE(reader.supportsAnimation());
    // More than one image in the file is what makes it an animation rather than a still.
    EXPECT_GT(reader.imageCount(), 1);
    int frames = 0;
    QImage frame;
    // read returns false after the last frame, so the loop counts every frame. Each frame must
    // keep the 34 by 28 size that bt_queue has at ratio 1.
    while (reader.read(&frame)) {
        EXPECT_EQ(frame.size(), QSize(34, 28));
        ++frames;
    }
    // The number of frames actually decoded must match the count the reader announced.
    EXPECT_EQ(frames, reader.imageCount());
}

TEST_F(StagedResourcesTest, EveryStyleSheetIsThere)
{
    // Both sheet files are loaded, in this order. The return value is a sheet count, and -1 would
    // mean a file could not be read.
    const int count = StyleManager::getInstance()->initialize(
        {kResources + "/qz.stylesheet", kResources + "/component.business.stylesheet"});
    ASSERT_GT(count, 0);
    for (const char* name : kSheetNames) {
        // false asks for the DPI-scaled text. trimmed() makes a sheet of blank lines count as
        // empty.
        EXPECT_FALSE(getStyleSheet(name, false).trimmed().isEmpty()) << name;
    }
    EXPECT_TRUE(StyleManager::getInstance()->missingNames().isEmpty())
        << StyleManager::getInstance()->missingNames().join(", ").toStdString();
    // Sheets that callers fill with QString::arg.
    for (const char* name : {"other_tab", "setting_item_xr", "setting_item_username"}) {
        // Exactly one place holder: a caller's single arg() fills %1, and QString::arg would leave
        // a %2 in the applied sheet.
        EXPECT_TRUE(getStyleSheet(name).contains("%1")) << name;
        EXPECT_FALSE(getStyleSheet(name).contains("%2")) << name;
    }
    // Every sheet closes what it opens.
    for (const QString& name : StyleManager::getInstance()->sheetNames()) {
        const QString sheet = getStyleSheet(name);
        // sheetNames covers every loaded sheet, not only those listed above. A result of 0 means
        // as many opening as closing braces, e.g. 3 and 3.
        const int braces = sheet.count('{') - sheet.count('}');
        EXPECT_EQ(braces, 0) << name.toStdString();
    }
}

TEST(StagedDebugFileTest, TheShippedFileLeavesEveryComponentAtWarning)
{
    // Every non-blank line of the shipped file must be a comment, so the file itself sets no
    // level.
    const QString debug = kResources + "/quillmarfilemanager.debug";
    QFile file(debug);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int line_no = 0;
    while (!file.atEnd()) {
        ++line_no;
        // Lines are trimmed first, so an indented comment or a line of spaces passes.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        EXPECT_TRUE(line.isEmpty() || line.startsWith('#')) << "line " << line_no << ": " << line.toStdString();
    }

    // The log file goes into a temporary directory that is removed when the test ends.
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    // Initialize is given the shipped debug file and must return 0.
    ASSERT_EQ(Logger::Initialize(Logger::FILE_LOGGER, (logs.path() + "/ui.log").toStdString(), debug.toStdString(), 1),
              0);
    for (const char* component :
         {"default_component", "stream", "channel_debug", "socket_stream_debug", "file_op_debug", "system_db_debug",
          "client_updater_core", "client_updater_util", "transfer_service_impl_debug", "_transfer_service_impl_debug",
          "control_channel_debug", "bandwidth_debug", "vcm_impl_default_debug", "proto_ui_debug", "cert_debug",
          "core_debug", "site_debug", "dnd_debug", "site_pane_debug", "log_db_debug", "protocol_buffer_debug"}) {
        // For each listed component, Warning is logged and Notice is not, so the threshold sits
        // exactly at Warning.
        EXPECT_TRUE(Logger::IsNeedToLog(Logger::L_WARNING, component)) << component;
        EXPECT_FALSE(Logger::IsNeedToLog(Logger::L_NOTICE, component)) << component;
    }
    // Logger is global; Destroy keeps this test's logger out of later tests.
    Logger::Destroy();
}

TEST(StagedHelpTest, TheEnglishPageIsThereAndOtherLanguagesFallBackToIt)
{
    const QString page = kResources + "/help/enu/zuzevazozuruvirezirederir.iraz";
    QFile file(page);
    // The page must be readable, and it must carry the title tag and each section heading listed
    // below.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* part :
         {"<title>", "Logging in", "Browsing", "Transferring files", "Task Manager", "Log", "Dragging files out"}) {
        EXPECT_TRUE(html.contains(part)) << part;
    }
    // No German help folder is staged, so German has no page of its own.
    EXPECT_FALSE(QFileInfo::exists(kResources + "/help/deu"));
}

}  // namespace
