// The login error prompts alone: one table of failures (site error, protocol
// error, reconnect flag) and answers, checked for the sheets shown, their
// texts, the final sigMaskDone and the amended request. Then the two modal
// helpers.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "login-error-mask.h"
#include "login_settings_support.h"
#include "str_table.h"
#include "support/certificates.h"
#include "support/site_passwords_probe.h"
#include "support/temp_dir.h"
#include "vexo_message_sheet.h"
#include "vexoqelt_test_support.h"

// Drives LoginErrorMask through scripted sheet answers and checks which sheets it shows, their
// texts, the single sigMaskDone value and the SiteInfo that getNewInfo returns afterwards. A
// lstest::ScriptedResponder records each SheetRequest in seen and answers it with a scripted
// button code and input text. The data-driven reactions slot pairs a site error, a protocol error
// and a reconnect flag with the answer to the first sheet. The other slots cover a repeated seed
// refusal, a failure that arrives while a question is still open, the certificate question's text
// and side button, and the two password helpers. cleanupTestCase fails if vexotest::missingNames
// reports anything once all slots have run.
Q_DECLARE_METATYPE(SiteError)

class LoginErrorMaskTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first slot, so every slot builds its windows and sheets on the same
    // prepared widget setup.
    void initTestCase() { lstest::initWidgets(); }
    void reactions_data();
    void reactions();
    void invalidSeedTwiceShowsLoginFailed();
    void secondFailureDropsOpenQuestion();
    void certificateQuestionNamesTheServerAndTheSubject();
    void passwordPromptAndRememberQuestion();
    // Runs after every slot and prints the reported names joined with commas, so a single failure
    // lists all of them.
    void cleanupTestCase() { QVERIFY2(vexotest::missingNames().isEmpty(), qPrintable(vexotest::missingNames().join(','))); }
};

namespace {
// These are the button codes a scripted responder returns: Ok accepts, and Discard declines or
// cancels a prompt.
const int kOk = QMessageBox::Ok;
const int kNo = QMessageBox::Discard;
// Rows compare against table lookups rather than literals, so expected texts follow whatever the
// table holds for each id.
QString T(int id) { return StrTable::LoadStr(id); }
// An error sheet's text: the failure, then the server it concerns.
QString S(const QString& failure)
{
    // Example: S(T(49)) is T(49), a newline, then ssl_prompt_server with its placeholder filled by
    // files.example:3362, the domain and control port that reactions puts into SiteInfo.
    return failure + "\n" + T(StrTable::ssl_prompt_server).arg("files.example:3362");
}
}  // namespace

// Builds one row per failure; answer applies only to the first sheet, and texts lists every sheet
// in the order shown.
void LoginErrorMaskTest::reactions_data()
{
    QTest::addColumn<int>("site_error");
    QTest::addColumn<int>("protocol_error");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("answer");      // to the first sheet
    QTest::addColumn<QString>("typed");   // into an input sheet
    QTest::addColumn<QStringList>("texts");  // sheets shown, in order
    QTest::addColumn<bool>("done");       // sigMaskDone's argument

    using P = ProtoUI::Error;
    // An invalid seed during a reconnect shows nothing and reports done, while the next row, the
    // same code on a first login, ends with an error sheet and false.
    QTest::newRow("seed on reconnect: silent retry") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_INVALID_SEED) << true << kOk << QString() << QStringList{} << true;
    QTest::newRow("seed first login") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_INVALID_SEED) << false << kOk << QString() << QStringList{S(T(49))} << false;
    QTest::newRow("otp given") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_REQUIRED) << false << kOk << "123456" << QStringList{T(23)} << true;
    QTest::newRow("otp any text") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_REQUIRED) << false << kOk << "<b>x</b> 1" << QStringList{T(23)} << true;
    // An empty code counts as no code: the prompt is followed by the T(197) error sheet, exactly
    // as when the prompt is cancelled.
    QTest::newRow("otp empty") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_REQUIRED) << false << kOk << QString() << QStringList{T(23), S(T(197))} << false;
    QTest::newRow("otp cancelled") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_REQUIRED) << false << kNo << "123456" << QStringList{T(23), S(T(197))} << false;
    QTest::newRow("untrusted accepted") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_SSL_VERIFY) << false << kOk << QString() << QStringList{T(198)} << true;
    QTest::newRow("untrusted declined") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_SSL_VERIFY) << false << kNo << QString() << QStringList{T(198)} << false;
    QTest::newRow("changed accepted") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_SSL_CHANGE) << false << kOk << QString() << QStringList{T(199)} << true;
    QTest::newRow("changed declined") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_SSL_CHANGE) << false << kNo << QString() << QStringList{T(199)} << false;
    // A changed certificate is still questioned under SITE_ERROR_SYSTEM, whereas the system-error
    // row near the end shows only the generic T(49) text for a password code.
    QTest::newRow("changed, system error: prompt all the same") << int(SITE_ERROR_SYSTEM) << int(P::ERROR_CHANNEL_SSL_CHANGE) << false << kNo << QString() << QStringList{T(199)} << false;
    // Both of these channel failures share one text, T(65) plus the error_login_address line,
    // instead of the S() server line.
    QTest::newRow("io") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_IO) << false << kOk << QString() << QStringList{T(65) + "\n" + T(StrTable::error_login_address).arg("files.example:3362")} << false;
    QTest::newRow("ip not allowed") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_IP_NOT_ALLOWED) << false << kOk << QString() << QStringList{T(65) + "\n" + T(StrTable::error_login_address).arg("files.example:3362")} << false;
    QTest::newRow("protocol") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_PROTOCOL) << false << kOk << QString() << QStringList{S(T(192))} << false;
    QTest::newRow("mismatch") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_PROTOCOL_MISMATCH) << false << kOk << QString() << QStringList{S(T(192))} << false;
    QTest::newRow("too low") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_PROTOCOL_VERSION_TOO_LOW) << false << kOk << QString() << QStringList{S(T(191))} << false;
    QTest::newRow("too high") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_PROTOCOL_VERSION_TOO_HIGH) << false << kOk << QString() << QStringList{S(T(17))} << false;
    // Wrong port and no answer put the address into their own text and have no separate server
    // line; no answer also fills a second placeholder with "10".
    QTest::newRow("wrong port") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_PROTOCOL_WRONG_PORT) << false << kOk << QString() << QStringList{T(StrTable::wrong_port_at).arg("files.example:3362")} << false;
    QTest::newRow("no answer") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_CHANNEL_NO_ANSWER) << false << kOk << QString() << QStringList{T(StrTable::error_no_answer).arg("files.example:3362", "10")} << false;
    QTest::newRow("user") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER) << false << kOk << QString() << QStringList{S(T(31))} << false;
    QTest::newRow("disabled") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_DISABLED) << false << kOk << QString() << QStringList{S(T(31))} << false;
    QTest::newRow("password") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_PASSWORD) << false << kOk << QString() << QStringList{S(T(31))} << false;
    QTest::newRow("max tries") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_MAX_TRIES) << false << kOk << QString() << QStringList{S(T(5))} << false;
    QTest::newRow("otp invalid") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_INVALID) << false << kOk << QString() << QStringList{S(T(22))} << false;
    QTest::newRow("otp enforced") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_OTP_ENFORCED) << false << kOk << QString() << QStringList{S(T(21))} << false;
    QTest::newRow("server") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_SERVER) << false << kOk << QString() << QStringList{S(T(49))} << false;
    QTest::newRow("expired") << int(SITE_ERROR_PROTOCOL) << int(P::ERROR_USER_EXPIRED) << false << kOk << QString() << QStringList{S(T(49))} << false;
    // An unrecognised protocol code such as 99999 falls back to the generic T(49) sheet.
    QTest::newRow("unknown code") << int(SITE_ERROR_PROTOCOL) << 99999 << false << kOk << QString() << QStringList{S(T(49))} << false;
    QTest::newRow("system error hides the code") << int(SITE_ERROR_SYSTEM) << int(P::ERROR_USER_PASSWORD) << false << kOk << QString() << QStringList{S(T(49))} << false;
    // A data-channel failure names the transfer port: T(195) is filled with 3363, the
    // transfer_port that reactions sets.
    QTest::newRow("data channel") << int(SITE_ERROR_DATA_CHANNEL) << int(P::ERROR_CHANNEL_IO) << false << kOk << QString() << QStringList{S(T(195).arg(3363))} << false;
}

void LoginErrorMaskTest::reactions()
{
    QFETCH(int, site_error);
    QFETCH(int, protocol_error);
    QFETCH(bool, reconnect);
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(QStringList, texts);
    QFETCH(bool, done);

    QWidget window;
    window.resize(440, 338);
    window.show();
    LoginErrorMask mask(&window);
    QSignalSpy spy(&mask, &LoginErrorMask::sigMaskDone);
    lstest::ScriptedResponder responder;
    responder.input_text = typed;
    // Only the first sheet gets the row's answer and later sheets get kOk. For "otp cancelled",
    // the code prompt gets kNo and the T(197) error sheet that follows gets kOk.
    responder.answer = [&](const SheetRequest&) { return responder.seen.size() == 1 ? answer : kOk; };

    SiteInfo info;
    info.site_error = SiteError(site_error);
    info.protocol_error = ProtoUI::Error(protocol_error);
    info.is_reconnect = reconnect;
    // The transfer port feeds the data-channel text, the domain and control port feed every server
    // line, and the signature is checked below: kept when an untrusted certificate is accepted,
    // cleared when a changed one is accepted.
    info.transfer_port = 3363;
    info.ssl_signature = "AB:CD";
    info.domain_name = "files.example";
    info.control_port = 3362;
    mask.handleLoginError(info);
    // Waits until exactly one emission arrives; a second sigMaskDone from one failure would fail
    // this count.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), done);
    // A certificate question begins with its text; what it adds (the
    // server, the certificate) is checked on its own below.
    const bool certificate =
        protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY || protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE;
    QStringList shown;
    for (const auto& sheet : responder.seen)
        shown << (certificate && shown.isEmpty() ? sheet.text.section(QStringLiteral("<br><br>"), 0, 0) : sheet.text);
    QCOMPARE(shown, texts);

    const SiteInfo amended = mask.getNewInfo();
    if (protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY || protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE)
        QCOMPARE(responder.seen.at(0).ok_text, T(174));
    if (done && protocol_error == ProtoUI::ERROR_USER_OTP_REQUIRED)
        QCOMPARE(codeOf(amended), typed);
    if (done && protocol_error == ProtoUI::ERROR_CHANNEL_SSL_VERIFY) {
        QVERIFY(amended.ssl_allow_untrust);
        QCOMPARE(amended.ssl_signature, QString("AB:CD"));
    }
    // Accepting a changed certificate leaves untrusted certificates disallowed and empties the
    // stored signature.
    if (done && protocol_error == ProtoUI::ERROR_CHANNEL_SSL_CHANGE) {
        QVERIFY(!amended.ssl_allow_untrust);
        QVERIFY(amended.ssl_signature.isEmpty());
    }
    // The refusal goes back with the request: the core makes the next
    // login a fresh one on it.
    if (done && protocol_error == ProtoUI::ERROR_USER_INVALID_SEED)
        QCOMPARE(amended.protocol_error, ProtoUI::ERROR_USER_INVALID_SEED);
    // A declined certificate question ends there; other failures end with
    // their error sheet.
    if (!done && !certificate)
        QCOMPARE(responder.seen.last().type, int(VexoMessageSheet::Warning));
}

// A seed refusal on a reconnect is retried silently once; the same refusal on the fresh login that
// follows ends with the T(49) error sheet and false.
void LoginErrorMaskTest::invalidSeedTwiceShowsLoginFailed()
{
    QWidget window;
    window.show();
    LoginErrorMask mask(&window);
    QSignalSpy spy(&mask, &LoginErrorMask::sigMaskDone);
    lstest::ScriptedResponder responder;
    SiteInfo info;
    info.site_error = SITE_ERROR_PROTOCOL;
    info.protocol_error = ProtoUI::ERROR_USER_INVALID_SEED;
    info.is_reconnect = true;
    mask.handleLoginError(info);
    QCOMPARE(spy.count(), 1);  // emitted before handleLoginError returns
    QVERIFY(spy.at(0).at(0).toBool());
    // The core made the retry a fresh login: its refusal is no reconnect's.
    SiteInfo fresh = mask.getNewInfo();
    fresh.is_reconnect = false;
    mask.handleLoginError(fresh);
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(!spy.at(1).at(0).toBool());
    // One sheet over both calls shows that the silent retry displayed none.
    QCOMPARE(responder.seen.size(), 1);
    QVERIFY(responder.seen.at(0).text.startsWith(T(49) + "\n"));
}

// A certificate failure arriving while the code prompt is still open replaces that prompt. Only
// the certificate answer is reported, and the request carries no code.
void LoginErrorMaskTest::secondFailureDropsOpenQuestion()
{
    QWidget window;
    window.resize(440, 338);
    window.show();
    LoginErrorMask mask(&window);
    QSignalSpy spy(&mask, &LoginErrorMask::sigMaskDone);
    lstest::ScriptedResponder responder;
    // Returning 0, which is no button, leaves the sheet open so the second failure finds it still
    // showing.
    responder.answer = [](const SheetRequest&) { return 0; };  // leave it open
    SiteInfo info;
    info.site_error = SITE_ERROR_PROTOCOL;
    info.protocol_error = ProtoUI::ERROR_USER_OTP_REQUIRED;
    mask.handleLoginError(info);
    QTRY_COMPARE(responder.seen.size(), 1);
    // The screenshot is taken while the code prompt is still open on the window.
    vexotest::saveScreenshot(&window, QStringLiteral("login_mask_otp_prompt"));
    info.protocol_error = ProtoUI::ERROR_CHANNEL_SSL_VERIFY;
    responder.answer = [](const SheetRequest&) { return kOk; };
    mask.handleLoginError(info);
    // Exactly one emission: the dropped code prompt never reports an outcome of its own.
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).toBool());
    QVERIFY(codeOf(mask.getNewInfo()).isEmpty());
    QVERIFY(mask.getNewInfo().ssl_allow_untrust);
    QCOMPARE(responder.seen.size(), 2);
    QCOMPARE(window.findChildren<QLineEdit*>().size(), 0);  // the code prompt is gone
}

// With several servers a user must see which one the question is about:
// its address with the port, and whose certificate it showed (the server's
// words, never markup). No chain: no subject and nothing to view.
void LoginErrorMaskTest::certificateQuestionNamesTheServerAndTheSubject()
{
    // The common name holds markup and an ampersand, and an O entry is added, so the subject line
    // shows both the escaping and the order of the parts.
    qm_test::TempDir dir("qm-mask-cert");
    qm_test::CertRequest request;
    request.common_name = "<b>nas</b> & co";
    request.more_subject = {{"O", "Example"}};
    qm_test::makeCert(request).writeFiles(dir.file("c.pem"), std::string());
    const std::string pem = qm_test::readFile(dir.file("c.pem"));

    SiteInfo info;
    info.site_error = SITE_ERROR_PROTOCOL;
    info.protocol_error = ProtoUI::ERROR_CHANNEL_SSL_VERIFY;
    info.domain_name = "nas.example";
    info.control_port = 3362;
    info.certificate_chain = {pem};
    const QString text = LoginErrorMask::certificateQuestion(info);
    // The expected head is the question, a blank line, the server line with host:port, then a
    // single line break before the subject.
    const QString head = T(198) + "<br><br>" + T(221).arg("nas.example:3362") + "<br>";
    QVERIFY2(text.startsWith(head), qPrintable(text));
    const QString subject = text.mid(head.size());
    QVERIFY2(subject.startsWith(T(222).arg("CN=")), qPrintable(subject));
    QVERIFY2(subject.endsWith("&amp; co, O=Example"), qPrintable(subject));
    // The server's markup arrives as entities: no raw '<' is left, and "<b" appears as "&lt;b".
    QVERIFY2(!subject.contains('<') && subject.contains("&lt;b"), qPrintable(subject));
    info.protocol_error = ProtoUI::ERROR_CHANNEL_SSL_CHANGE;
    // An IPv6 literal is bracketed before its port, so fe80::1 with port 5000 gives
    // [fe80::1]:5000. With an empty chain, nothing follows the server line.
    info.domain_name = "fe80::1";
    info.control_port = 5000;
    info.certificate_chain.clear();
    QCOMPARE(LoginErrorMask::certificateQuestion(info), T(199) + "<br><br>" + T(221).arg("[fe80::1]:5000"));

    QWidget window;
    window.resize(440, 338);
    window.show();
    LoginErrorMask mask(&window);
    lstest::ScriptedResponder responder;
    responder.answer = [](const SheetRequest&) { return 0; };  // leave it open
    mask.handleLoginError(info);
    QTRY_COMPARE(responder.seen.size(), 1);
    auto* sheet = window.findChild<VexoMessageSheet*>();
    QVERIFY(sheet);
    // Without a chain the sheet has no side button; the same failure with the chain then offers
    // one labelled T(223).
    QCOMPARE(sheet->sideButton(), nullptr);
    info.certificate_chain = {pem};
    mask.handleLoginError(info);
    QTRY_COMPARE(responder.seen.size(), 2);
    sheet = window.findChild<VexoMessageSheet*>();
    QVERIFY(sheet && sheet->sideButton());
    QCOMPARE(sheet->sideButton()->text(), T(223));
}

// getUserInputPassword shows T(37) with OK label T(55). On OK it writes the typed text, even an
// empty one, and returns true; on kNo it returns false and leaves the string unchanged.
// needRememberPassword shows T(7) and returns whether the answer was OK.
void LoginErrorMaskTest::passwordPromptAndRememberQuestion()
{
    QWidget window;
    window.show();
    lstest::ScriptedResponder responder;
    QString password = "untouched";
    responder.input_text = "";
    QVERIFY(getUserInputPassword(password, &window));
    QCOMPARE(password, QString());  // accepted empty
    QCOMPARE(responder.seen.last().text, T(37));
    QCOMPARE(responder.seen.last().ok_text, T(55));
    responder.input_text = "s3cret";
    responder.answer = [](const SheetRequest&) { return kNo; };
    password = "kept";
    QVERIFY(!getUserInputPassword(password, &window));
    QCOMPARE(password, QString("kept"));
    QVERIFY(!needRememberPassword(&window));
    QCOMPARE(responder.seen.last().text, T(7));
    responder.answer = [](const SheetRequest&) { return kOk; };
    QVERIFY(needRememberPassword(&window));
}

// QTEST_MAIN creates the application and runs the slots in order. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(LoginErrorMaskTest)
#include "login_error_mask_test.moc"
