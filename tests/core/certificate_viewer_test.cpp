// The certificate chain viewer under the offscreen platform: levels of a
// chain, any certificate size, names shown as typed, and refusals without a
// dialog.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <string>
#include <vector>

#include "certificate-chain-dialog.h"
#include "certificate-viewer.h"
#include "support/certificates.h"
#include "support/temp_dir.h"

namespace {

// Writes the certificate as PEM into cert.pem of a fresh temporary directory, with an empty second
// path, and returns the file's text, so the viewer gets a PEM string as read from disk.
std::string pemOf(const qm_test::Credentials& credentials)
{
    qm_test::TempDir dir("qm-viewer");
    credentials.writeFiles(dir.file("cert.pem"), "");
    return qm_test::readFile(dir.file("cert.pem"));
}

// What the dialog showed, read while it is open, then closed.
struct Seen {
    QString picture;  // when set, the open dialog is saved there as PNG
    bool shown = false;
    // One entry per top-level tree item: column 1 is taken as the subject, column 2 as the issuer.
    QStringList subjects;
    QStringList issuers;
    // Plain text of the details pane while the dialog was open.
    QString details;
};

// Closes the modal dialog as soon as it shows, recording what it showed.
void watchNextDialog(Seen* seen)
{
    // A zero-delay timer fires at the next turn of whichever event loop is running, here the modal
    // loop that showCertificateChain enters; while no CertificateChainDialog is the active modal
    // widget, the callback schedules itself again, so it keeps polling until one appears.
    QTimer::singleShot(0, [seen] {
        auto* dialog = qobject_cast<CertificateChainDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            watchNextDialog(seen);
            return;
        }
        // Set before anything is read, so a test can tell that a dialog opened apart from what it
        // held.
        seen->shown = true;
        QTreeWidget* levels = dialog->levels();
        for (int i = 0; i < levels->topLevelItemCount(); ++i) {
            seen->subjects << levels->topLevelItem(i)->text(1);
            seen->issuers << levels->topLevelItem(i)->text(2);
        }
        seen->details = dialog->details()->toPlainText();
        if (!seen->picture.isEmpty()) {
            // grab renders the dialog offscreen; the directory is made first since saving a pixmap
            // writes only the file.
            QDir().mkpath(QFileInfo(seen->picture).path());
            dialog->grab().save(seen->picture);
        }
        // Rejecting ends the modal loop, which lets showCertificateChain return to the test.
        dialog->reject();
    });
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without it.
class CertificateViewerTest : public QObject {
    Q_OBJECT
private slots:
    void chainOfThreeShowsThreeLevels()
    {
        // Root CA, an intermediate CA signed by it, and a server certificate signed by the
        // intermediate.
        qm_test::Credentials root = qm_test::makeCa("Viewer Root");
        qm_test::CertRequest middle_request;
        middle_request.common_name = "Viewer Intermediate";
        middle_request.ca = true;
        middle_request.issuer = &root;
        qm_test::Credentials middle = qm_test::makeCert(middle_request);
        qm_test::Credentials server = qm_test::makeServerCert("server.example", {"server.example"}, &middle);

        Seen seen;
        watchNextDialog(&seen);
        // Passed leaf first; 0 is the result once the dialog was shown and closed, and level 0
        // holds the first text given.
        QCOMPARE(showCertificateChain({pemOf(server), pemOf(middle), pemOf(root)}, nullptr), 0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.subjects.size(), 3);
        QCOMPARE(seen.subjects.at(0), QStringLiteral("CN=server.example"));
        QCOMPARE(seen.issuers.at(0), QStringLiteral("CN=Viewer Intermediate"));
        QCOMPARE(seen.subjects.at(2), QStringLiteral("CN=Viewer Root"));
        QVERIFY(seen.details.contains(QStringLiteral("server.example")));
    }

    // A certificate of more than 2048 bytes, whose name is markup: shown,
    // and shown as text (its angle brackets escaped as in any one-line name).
    void largeCertificateWithMarkupNameIsShownAsTyped()
    {
        // An RSA 2048 key and 60 long DNS names push the DER encoding past 2048 bytes; i2d_X509
        // with a null output only returns that length.
        qm_test::CertRequest request;
        request.common_name = "<img src=x>";
        request.key_type = qm_test::KeyType::Rsa2048;
        for (int i = 0; i < 60; ++i)
            request.dns_names.push_back("host-number-" + std::to_string(i) + ".long-domain-name.example");
        qm_test::Credentials big = qm_test::makeCert(request);
        QVERIFY(i2d_X509(big.cert, nullptr) > 2048);

        Seen seen;
        watchNextDialog(&seen);
        QCOMPARE(showCertificateChain({pemOf(big)}, nullptr), 0);
        QVERIFY(seen.shown);
        // The subject line puts a backslash before each angle bracket, while the details pane
        // shows the name unescaped.
        QCOMPARE(seen.subjects.value(0), QStringLiteral("CN=\\<img src=x\\>"));
        QVERIFY(seen.details.contains(QStringLiteral("<img src=x>")));
    }

    // A comma inside a value is escaped, and repeated attributes keep the
    // certificate's order: the name cannot pose as a different organisation.
    void namesAreEscapedInTheCertificatesOrder()
    {
        qm_test::CertRequest request;
        request.common_name = "evil.example, O=Trusted Bank";
        request.more_subject = {{"O", "Evil Corp"}, {"OU", "Zeta"}, {"OU", "Alpha"}, {"OU", "+\"Ünïcode\";"}};
        qm_test::Credentials evil = qm_test::makeCert(request);

        Seen seen;
        watchNextDialog(&seen);
        QCOMPARE(showCertificateChain({pemOf(evil)}, nullptr), 0);
        QVERIFY(seen.shown);
        // The CN's comma becomes "\," so "O=Trusted Bank" stays inside the CN, the OUs keep the
        // order Zeta then Alpha, "+", the quotes and ";" each get a backslash, and accented
        // letters appear as themselves; the issuer matches the same text as the request names no
        // issuer.
        const QString expected = QStringLiteral(
            "CN=evil.example\\, O=Trusted Bank, O=Evil Corp, OU=Zeta, OU=Alpha, OU=\\+\\\"\u00dcn\u00efcode\\\"\\;");
        QCOMPARE(seen.subjects.value(0), expected);
        QCOMPARE(seen.issuers.value(0), expected);
    }

    // Look-alike punctuation and bidirectional controls in names are shown
    // escaped: a full-width comma and equals sign cannot make a second
    // attribute appear, nor U+202E turn the line around.
    void misleadingCharactersAreShownEscaped_data()
    {
        // common_name is the CN put in the certificate; shown is the subject line the dialog must
        // display.
        QTest::addColumn<QString>("common_name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full-width comma and equals")
            << QStringLiteral("evil.example\uFF0C O\uFF1DTrusted Bank")
            << QStringLiteral("CN=evil.example\\EF\\BC\\8C O\\EF\\BC\\9DTrusted Bank");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202Emoc.knab") << QStringLiteral("CN=\\E2\\80\\AEmoc.knab");
        QTest::newRow("combining mark on an equals sign")
            << QStringLiteral("a=\u0338b") << QStringLiteral("CN=a=\\CC\\B8b");
        QTest::newRow("letters of other scripts stay")
            << QStringLiteral("d\u00e9j\u00e0-\u4e2d\u6587-\u05d0\u05d1")
            << QStringLiteral("CN=d\u00e9j\u00e0-\u4e2d\u6587-\u05d0\u05d1");
        // Every bidirectional control, each in its own name.
        const uint controls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D,
                                 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
        // For each control, the expected text replaces its UTF-8 bytes with a backslash and two
        // uppercase hex digits each; U+202E gives \E2\80\AE, as in the right-to-left row. Tags use
        // four lowercase hex digits, e.g. U+061c.
        for (uint control : controls) {
            const QString character = QString::fromUcs4(&control, 1);
            QString escaped;
            for (char byte : character.toUtf8())
                escaped += QStringLiteral("\\%1").arg(static_cast<uint>(static_cast<uchar>(byte)), 2, 16, QLatin1Char('0')).toUpper();
            QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(control, 4, 16, QLatin1Char('0'))))
                << QStringLiteral("a%1b").arg(character) << QStringLiteral("CN=a%1b").arg(escaped);
        }
    }

    void misleadingCharactersAreShownEscaped()
    {
        QFETCH(QString, common_name);
        QFETCH(QString, shown);
        qm_test::CertRequest request;
        // toStdString yields UTF-8, the bytes the expected escapes are built from.
        request.common_name = common_name.toStdString();
        qm_test::Credentials certificate = qm_test::makeCert(request);

        Seen seen;
        // One PNG per row, named by its data tag with blanks turned into hyphens, e.g.
        // right-to-left-override.png.
        seen.picture = QStringLiteral(QM_TEST_ARTIFACTS_DIR "/certificate-viewer/%1.png")
                           .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        watchNextDialog(&seen);
        QCOMPARE(showCertificateChain({pemOf(certificate)}, nullptr), 0);
        QVERIFY(seen.shown);
        QCOMPARE(seen.subjects.value(0), shown);
        QCOMPARE(seen.issuers.value(0), shown);
        // Besides the exact comparison, each code point shown in the subject or details must be
        // ASCII, a letter or number, or a nonspacing mark; a raw full-width comma or bidirectional
        // control would fail here.
        for (const QString& text : {seen.subjects.value(0), seen.details}) {
            for (uint code_point : text.toUcs4()) {
                QVERIFY2(code_point < 0x80 || QChar::isLetterOrNumber(code_point) ||
                             QChar::category(code_point) == QChar::Mark_NonSpacing,
                         qPrintable(QStringLiteral("U+%1 shown as is").arg(code_point, 4, 16, QLatin1Char('0'))));
            }
        }
    }

    void refusalsShowNoDialog_data()
    {
        // case_number picks the chain built below; 0 leaves it empty.
        QTest::addColumn<int>("case_number");
        QTest::newRow("empty chain") << 0;
        QTest::newRow("second text not a certificate") << 1;
        QTest::newRow("two certificates in one text") << 2;
    }

    void refusalsShowNoDialog()
    {
        QFETCH(int, case_number);
        const std::string good = pemOf(qm_test::makeCa("Viewer Refusal"));
        std::vector<std::string> chain;
        // Case 1 pairs a good PEM with armour around bytes that are not a certificate; case 2 puts
        // two PEMs in one string.
        if (case_number == 1)
            chain = {good, "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n"};
        else if (case_number == 2)
            chain = {good + good};
        Seen seen;
        watchNextDialog(&seen);
        // -1 must come back without a dialog, while the watcher is still pending.
        QCOMPARE(showCertificateChain(chain, nullptr), -1);
        // Lets the pending watcher run once, so a dialog still open would be recorded.
        QCoreApplication::processEvents();
        QVERIFY(!seen.shown);
        // No modal widget may be left open either.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// QTEST_MAIN supplies main, creating the application object and running the slots in declaration
// order.
QTEST_MAIN(CertificateViewerTest)
#include "certificate_viewer_test.moc"
