// The event log's sentences: base names, coloured names and one table of
// records with their sentence and tooltip, hostile server text included.
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>

#include "db-util.h"
#include "misc-log-text.h"
#include "protocol/proto-ui.h"
#include "site-info.h"
#include "str_table.h"
#include "misc-log.h"

namespace {

// Wraps text that is already escaped in the anchor the log uses for a name, in the colour 2A588C.
// It escapes nothing itself, so expected rows pass names with no markup characters in them, or
// with their entities already written out.
QString anchor(const QString& escaped)
{
    return QStringLiteral("<a style=\"color:#2A588C\">") + escaped + QStringLiteral("</a>");
}

// Builds a record whose five text arguments are s0, s1 and then three empty ones. Number arguments
// that a test pushes later, as connectionRowsSayWhereAndWhy does, come after these five.
MiscLog makeRecord(int type, const QString& user, const QString& ip, const QString& s0, const QString& s1)
{
    MiscLog log;
    log.type = static_cast<uint32_t>(type);
    log.username = user.toStdString();
    log.ip = ip.toStdString();
    log.pushArg(s0.toStdString(), true);
    log.pushArg(s1.toStdString(), true);
    // i runs from 2 to 4, adding three empty texts, so each record carries five text arguments
    // whatever its type.
    for (int i = 2; i < 5; ++i)
        log.pushArg(std::string(), true);
    return log;
}

// What a rich-text label shows of the sentence.
QString shownText(const QString& rich)
{
    // Parsing the sentence as HTML and reading back plain text turns entities into characters and
    // drops tags. For example, anchor("a&lt;b") reads "a<b".
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText();
}

}  // namespace

class LogTextTest : public QObject {
    Q_OBJECT
private slots:
    void baseName_data();
    void baseName();
    void colouredNameIsEscaped();
    void sentences_data();
    void sentences();
    void typesWithoutSentenceKeepCallerTexts();
    void connectionRowsSayWhereAndWhy_data();
    void connectionRowsSayWhereAndWhy();
    void hostileRowsShowLiterally_data();
    void hostileRowsShowLiterally();
};

// Each row expects the text after the last separator, slash or backslash, whichever comes later.
// "C:\a\b/c.txt" and "/a/b\c.txt" both give "c.txt", and a path that ends in a separator gives "".
void LogTextTest::baseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::newRow("backslashes") << "C:\\Users\\me\\a.txt" << "a.txt";
    QTest::newRow("slashes") << "/share/dir/b.doc" << "b.doc";
    QTest::newRow("trailing separator") << "/share/dir/" << "";
    QTest::newRow("no separator") << "plain.txt" << "plain.txt";
    QTest::newRow("mixed, slash last") << "C:\\a\\b/c.txt" << "c.txt";
    QTest::newRow("mixed, backslash last") << "/a/b\\c.txt" << "c.txt";
    QTest::newRow("empty") << "" << "";
}

void LogTextTest::baseName()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QCOMPARE(getBaseName(path), base);
}

void LogTextTest::colouredNameIsEscaped()
{
    // Each of <, ", & and > must come back as its entity inside the anchor, so a name can never
    // open a tag or break out of the style attribute.
    QCOMPARE(getColoredString(QStringLiteral("a<b"), QStringLiteral("2A588C")), anchor(QStringLiteral("a&lt;b")));
    QCOMPARE(getColoredString(QStringLiteral("\"&>"), QStringLiteral("2A588C")),
             anchor(QStringLiteral("&quot;&amp;&gt;")));
}

// Types 1 to 7 and 17 are rows whose sentence names a user or a path. Type 2 reads "renamed" with
// both base names when only the base name changes, case included. When the folder changes it reads
// "moved" and names the whole destination. The tooltip is "s0 -> s1" for the two-path types, s0
// alone for remove and mkdir, and empty for login.
void LogTextTest::sentences_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("s0");
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("login") << 1 << "admin" << "10.0.0.5" << "" << ""
                           << "admin logged in to 10.0.0.5." << "";
    QTest::newRow("rename") << 2 << "u" << "" << "/s/a.txt" << "/s/b.txt"
                            << "u renamed " + anchor("a.txt") + " to " + anchor("b.txt") + "."
                            << "/s/a.txt -> /s/b.txt";
    QTest::newRow("move keeps the name") << 2 << "u" << "" << "/s/x/a.txt" << "/s/y/a.txt"
                                         << "u moved " + anchor("a.txt") + " to " + anchor("/s/y/a.txt") + "."
                                         << "/s/x/a.txt -> /s/y/a.txt";
    QTest::newRow("move logged as a move") << 17 << "u" << "" << "/s/x/a.txt" << "/s/y/a.txt"
                                           << "u moved " + anchor("a.txt") + " to " + anchor("/s/y/a.txt") + "."
                                           << "/s/x/a.txt -> /s/y/a.txt";
    QTest::newRow("case change is a rename") << 2 << "u" << "" << "/s/a.txt" << "/s/A.txt"
                                             << "u renamed " + anchor("a.txt") + " to " + anchor("A.txt") + "."
                                             << "/s/a.txt -> /s/A.txt";
    // Copy names the destination as given, "/s/b", not a base name of it.
    QTest::newRow("copy names the whole destination")
        << 3 << "u" << "" << "/s/a/f.bin" << "/s/b" << "u copied " + anchor("f.bin") + " to " + anchor("/s/b") + "."
        << "/s/a/f.bin -> /s/b";
    QTest::newRow("remove") << 4 << "u" << "" << "/s/old" << "" << "u deleted " + anchor("old") + "." << "/s/old";
    QTest::newRow("mkdir") << 5 << "u" << "" << "/s/new" << "" << "u created folder " + anchor("new") + "."
                           << "/s/new";
    QTest::newRow("upload") << 6 << "u" << "" << "C:\\up\\f.txt" << "/s/f.txt" << "u uploaded " + anchor("f.txt") + "."
                            << "C:\\up\\f.txt -> /s/f.txt";
    QTest::newRow("download") << 7 << "u" << "" << "/s/d.txt" << "C:\\dl\\d.txt"
                              << "u downloaded " + anchor("d.txt") + "." << "/s/d.txt -> C:\\dl\\d.txt";
    // Faults mended: the user and the address come from outside and are
    // escaped; a "%N" in a name stays text instead of taking a later argument.
    QTest::newRow("user name escaped") << 1 << "<b>x & y" << "10.0.0.1" << "" << ""
                                       << "&lt;b&gt;x &amp; y logged in to 10.0.0.1." << "";
    QTest::newRow("address escaped") << 1 << "u" << "<i>h</i>" << "" << ""
                                     << "u logged in to &lt;i&gt;h&lt;/i&gt;." << "";
    // If the sentence were built with a chain of QString::arg calls, the "%3" inside the first
    // name would be filled by a later argument. These rows expect it to stay literal.
    QTest::newRow("placeholder in the source name")
        << 2 << "u" << "" << "/s/%3 report" << "/s/final" << "u renamed " + anchor("%3 report") + " to " + anchor("final") + "."
        << "/s/%3 report -> /s/final";
    QTest::newRow("placeholder in the user name") << 4 << "%2" << "" << "/s/gone" << ""
                                                  << "%2 deleted " + anchor("gone") + "." << "/s/gone";
    // Every %N in either path, including %9 and the %1 that repeats in the destination, must stay
    // literal.
    QTest::newRow("every placeholder") << 3 << "u" << "" << "/s/%1%2%9" << "/d/%1"
                                       << "u copied " + anchor("%1%2%9") + " to " + anchor("/d/%1") + "."
                                       << "/s/%1%2%9 -> /d/%1";
}

void LogTextTest::sentences()
{
    QFETCH(int, type);
    QFETCH(QString, user);
    QFETCH(QString, ip);
    QFETCH(QString, s0);
    QFETCH(QString, s1);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    QString got_text;
    // The tooltip starts out "stale", so rows that expect an empty tooltip prove that getLogString
    // clears it for types with a sentence.
    QString got_tooltip = QStringLiteral("stale");
    getLogString(makeRecord(type, user, ip, s0, s1), got_text, got_tooltip);
    QCOMPARE(got_text, text);
    QCOMPARE(got_tooltip, tooltip);
}

void LogTextTest::typesWithoutSentenceKeepCallerTexts()
{
    // These types have no sentence: getLogString must leave both texts exactly as the caller set
    // them. The list also covers LOG_MAX and 1000, the end of the range and past it.
    for (int type : {0, 8, 9, 10, 11, 12, 13, 14, 15, 16, int(LOG_MAX), 1000}) {
        QString text = QStringLiteral("t");
        QString tooltip = QStringLiteral("tt");
        getLogString(makeRecord(type, "u", "1.2.3.4", "/a", "/b"), text, tooltip);
        QCOMPARE(text, QStringLiteral("t"));
        QCOMPARE(tooltip, QStringLiteral("tt"));
    }
    // What the event log shows when no type is chosen: each has words.
    const std::vector<int> shown = logTypesWithSentence();
    // From 0 through LOG_MAX inclusive, a type is in logTypesWithSentence exactly when
    // getLogString gives it non-empty text. The list and the sentences cannot drift apart.
    for (int type = 0; type <= LOG_MAX; ++type) {
        QString text;
        QString tooltip;
        getLogString(makeRecord(type, "u", "1.2.3.4", "/a", "/b"), text, tooltip);
        const bool listed = std::find(shown.begin(), shown.end(), type) != shown.end();
        QVERIFY2(listed == !text.isEmpty(), qPrintable(QStringLiteral("type %1").arg(type)));
    }
}

// Each record gets its numbers after the five texts. The user "u" and the address
// "nas.example:3362" fill the sentence's first two places. p1 picks the reason, for example 1 with
// p4 = 60 for no connection. For refusals p2 is the error class and p3 the protocol code, and the
// data-channel row takes its port, 3363, from p4. An empty list expects the general
// error_disconnected text.
void LogTextTest::connectionRowsSayWhereAndWhy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<qulonglong>>("numbers");  // p1..p4 as the writer keeps them
    QTest::addColumn<QString>("shown");
    const auto T = [](int id) { return StrTable::LoadStr(id); };
    const QString server = QStringLiteral("nas.example:3362");
    const qulonglong protocol = SITE_ERROR_PROTOCOL;
    // Passing through uint32_t keeps the value's 32-bit unsigned pattern when it widens to 64
    // bits, so a negative enumerator would not be sign-extended. The writer-side rows later in the
    // program use the same cast.
    const qulonglong system = static_cast<uint32_t>(SITE_ERROR_SYSTEM);
    QTest::newRow("refused password") << int(LOG_LOGIN_REFUSED) << QList<qulonglong>{0, protocol, ProtoUI::ERROR_USER_PASSWORD, 0}
                                      << T(StrTable::log_event_login_refused).arg("u", server, T(StrTable::error_login_user));
    QTest::newRow("refused no answer") << int(LOG_LOGIN_REFUSED) << QList<qulonglong>{0, protocol, ProtoUI::ERROR_CHANNEL_NO_ANSWER, 0}
                                       << T(StrTable::log_event_login_refused).arg("u", server, T(StrTable::error_no_answer).arg(server, "10"));
    QTest::newRow("refused system") << int(LOG_LOGIN_REFUSED) << QList<qulonglong>{0, system, 0, 0}
                                    << T(StrTable::log_event_login_refused).arg("u", server, T(StrTable::error_login_system));
    QTest::newRow("refused data port") << int(LOG_LOGIN_REFUSED) << QList<qulonglong>{0, static_cast<uint32_t>(SITE_ERROR_DATA_CHANNEL), 0, 3363}
                                       << T(StrTable::log_event_login_refused).arg("u", server, T(StrTable::error_data_channel).arg(3363));
    QTest::newRow("lost: could not log in again") << int(LOG_DISCONNECTED) << QList<qulonglong>{0, protocol, ProtoUI::ERROR_CHANNEL_IO, 0}
                                                  << T(StrTable::log_event_disconnected).arg("u", server, T(StrTable::error_login_io));
    QTest::newRow("lost: session forgotten") << int(LOG_DISCONNECTED) << QList<qulonglong>{0, protocol, ProtoUI::ERROR_USER_INVALID_SEED, 0}
                                             << T(StrTable::log_event_disconnected).arg("u", server, T(StrTable::reason_session_forgotten));
    QTest::newRow("lost: no connection") << int(LOG_DISCONNECTED) << QList<qulonglong>{1, 0, 0, 60}
                                         << T(StrTable::log_event_disconnected).arg("u", server, T(StrTable::reason_no_connection).arg(60));
    QTest::newRow("lost: transfers") << int(LOG_DISCONNECTED) << QList<qulonglong>{2, 0, 0, 0}
                                     << T(StrTable::log_event_disconnected).arg("u", server, T(StrTable::reason_transfers_lost));
    QTest::newRow("lost: unknown reason") << int(LOG_DISCONNECTED) << QList<qulonglong>{}
                                          << T(StrTable::log_event_disconnected).arg("u", server, T(StrTable::error_disconnected));
    QTest::newRow("again") << int(LOG_RELOGIN) << QList<qulonglong>{3, 0, 0, 0} << T(StrTable::log_event_relogin).arg("u", server);
    QTest::newRow("renewed") << int(LOG_SESSION_RENEWED) << QList<qulonglong>{3, 0, 0, 0}
                             << T(StrTable::log_event_session_renewed).arg("u", server);
    QTest::newRow("renewal refused") << int(LOG_SESSION_REFUSED) << QList<qulonglong>{0, protocol, ProtoUI::ERROR_CHANNEL_IO, 0}
                                     << T(StrTable::log_event_session_refused).arg("u", server, T(StrTable::error_login_io));
}

void LogTextTest::connectionRowsSayWhereAndWhy()
{
    QFETCH(int, type);
    QFETCH(QList<qulonglong>, numbers);
    QFETCH(QString, shown);
    // Both names are empty; the address carries the server text the sentence shows.
    MiscLog log = makeRecord(type, "u", "nas.example:3362", QString(), QString());
    // Pushed with false, unlike the names, and only after makeRecord's five text arguments.
    for (qulonglong number : numbers)
        log.pushArg(static_cast<uint64_t>(number), false);
    QString text;
    QString tooltip;
    getLogString(log, text, tooltip);
    // Only the visible text is compared, so the escaping and anchors around the parts do not
    // matter here.
    QCOMPARE(shownText(text), shown);
}

void LogTextTest::hostileRowsShowLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown_name");
    // Each name is expected to show exactly as typed: markup, an entity, quotes, a placeholder and
    // a 5000-character run.
    QTest::newRow("markup") << "<img src=x>" << "<img src=x>";
    QTest::newRow("entity") << "&amp;" << "&amp;";
    QTest::newRow("double quote") << "say \"hi\"" << "say \"hi\"";
    QTest::newRow("placeholder") << "%2" << "%2";
    QTest::newRow("5000 characters") << QString(5000, QLatin1Char('n')) << QString(5000, QLatin1Char('n'));
    // Direction controls and line breaks are shown, never obeyed.
    QTest::newRow("right-to-left override") << QString::fromUtf8("rtl\u202Etxt.exe") << "rtl<U+202E>txt.exe";
    QTest::newRow("line feed") << "two\nlines" << QString::fromUtf8("two\u240Alines");
}

void LogTextTest::hostileRowsShowLiterally()
{
    QFETCH(QString, name);
    QFETCH(QString, shown_name);
    // Both paths carry the name, so each type 2 to 7 shows it whether the sentence names the
    // source, the destination or both.
    const QString path = QStringLiteral("/share/") + name;
    const QString user = QStringLiteral("<b>x");
    for (int type : {2, 3, 4, 5, 6, 7}) {
        QString text;
        QString tooltip;
        getLogString(makeRecord(type, user, "10.0.0.9", path, "/d/" + name), text, tooltip);
        const QString shown = shownText(text);
        // The user "<b>x" must show literally, followed by a space, which proves it was escaped
        // and not taken as bold.
        QVERIFY2(shown.startsWith(user + QLatin1Char(' ')), qPrintable(shown));
        QVERIFY2(shown.contains(shown_name), qPrintable(QString::number(type)));
        QVERIFY(!shown.contains(QChar(0x202E)) && !shown.contains(QLatin1Char('\n')));
        // Nothing became markup: the only tag is the anchor around each name.
        QVERIFY(!text.contains(QStringLiteral("<img")));
        QVERIFY(!text.contains(QStringLiteral("<b>")));
        // The tooltip shows the same visible form of the name, right after "/share/".
        QVERIFY(tooltip.startsWith(QStringLiteral("/share/") + shown_name));
        // A label shows the sentence without taking anything from it as markup.
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(text);
        // The label's rich-text rendering must match the QTextDocument reading, so the label and
        // the check parse the sentence the same way.
        QCOMPARE(shownText(label.text()), shown);
    }
}

// A full application is needed here, since hostileRowsShowLiterally builds a QLabel.
QTEST_MAIN(LogTextTest)
#include "log_text_test.moc"
