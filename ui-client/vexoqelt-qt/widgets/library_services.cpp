/*
 * Passes the widgets' requests for display scale, component strings and style sheets on to the
 * library's singletons and style sheet function.
 */
#include "library_services.h"

#include "component_strings.h"
#include "dpi_info.h"
#include "style_manager.h"

namespace vexo {

double displayScale()
{
    return DPIinfo::getInstance()->getDPI();
}

int scaled(int px)
{
    // Example: 10 px at scale 1.5 gives 15, and 3 px gives 4.5, which truncates to 4.
    return static_cast<int>(px * displayScale());
}

QString componentString(const char* key, const char* english)
{
    const QString text = ComponentStrings::getInstance()->getString(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(english) : text;
}

QString componentStyleSheet(const char* name)
{
    return getStyleSheet(name, false);
}

}  // namespace vexo
