/*
 * Builds the client's help window: a parentless dialog with the program's title and icon, and a
 * fixed size scaled for the screen's DPI. Its help context points at the help pages under the
 * resource folder and uses the interface language.
 */
#include "client-help-window.h"

#include <QIcon>

#include "dpi_info.h"
#include "image_manager.h"
#include "language-setting.h"
#include "str_table.h"
#include "ui_path_manager.h"

HelpContext clientHelpContext()
{
    HelpContext context;
    context.language = LanguageSetting::getInstance().interfaceLanguage();
    context.offline_help_prefix =
        UIPathManager::getInstance()->getPath(QStringLiteral("resource_path")) + QStringLiteral("/help");
    context.html_name = QStringLiteral("zuzevazozuruvirezirederir.iraz");
    context.section = QStringLiteral("QuillmarFileManager");
    context.version = QStringLiteral("1.0");
    return context;
}

HelpWindow* createClientHelpWindow()
{
    auto* window = new HelpWindow(clientHelpContext(), nullptr);
    window->setWindowTitle(StrTable::LoadStr(190));
    window->setWindowIcon(QIcon(getGlobalImage("app_img", 0)));
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const double scale = DPIinfo::getInstance()->getDPI();
    // At a scale of 1.5 the window is fixed at 1050 x 750; a fractional size is truncated, not
    // rounded.
    window->setFixedSize(static_cast<int>(700 * scale), static_cast<int>(500 * scale));
    return window;
}
