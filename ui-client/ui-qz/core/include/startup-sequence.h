#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class CertificateLoader;
class QTranslator;

// What start-up asks of the windows side. The non-widget steps run in a
// QCoreApplication; the program fills these from the widget library.
struct StartupHooks {
    // True when another instance runs on the same user data folder.
    std::function<bool()> isRunning;
    // The question after a failed upgrade; 1024 (QMessageBox::Ok) agrees to
    // move the database aside. Without it the answer is "no".
    std::function<int(const QString& title, const QString& text)> askConfirm;
    // Application style sheet, font and high-DPI pixmaps (optional).
    std::function<void()> applyLook;
    // The program's images and style sheets from the resource folder
    // (optional): pictures belong to the windows, not to the core.
    std::function<void(const QString& resource_folder)> loadImagesAndStyles;
    // The application's window icon (optional).
    std::function<void()> setWindowIcon;
    // A problem the program runs with (its log cannot be written as it
    // should), shown once start-up is through (optional).
    std::function<void(const QString& text)> warn;
};

// The process-wide set-up before the client manager exists, in order:
// paths (refused unless the user's own), SIGPIPE, crash handler, "certs.pem" and the channels' verification
// file, OpenSSL, look, log folder and logger, instance check, log database,
// images and styles, language and translator, string table and component
// strings, icon, upgrade, system database and download folder. Its
// destructor removes the translator it installed.
class StartupSequence {
public:
    explicit StartupSequence(StartupHooks hooks);
    ~StartupSequence();

    // True when the program goes on to the client manager; false for an
    // early exit (another instance, or the upgrade failed and the database
    // was not moved aside), after which qMain returns 0.
    bool run();

    // Why the last run() could not start the program (for the user), or ""
    // when it did or when it ended early on purpose (another instance, a
    // declined upgrade).
    QString failure() const { return m_failure; }
    // A problem the program runs with, for the user, or "" (see
    // StartupHooks::warn).
    QString warning() const { return m_warning; }

    // Shut-down after the client manager was deleted: the system database,
    // then the log database.
    void closeDatabases();

    // The interface language after "def" was resolved.
    QString language() const { return m_language; }
    const QMap<QString, QString>& componentStrings() const { return m_component_strings; }
    bool translatorInstalled() const { return m_translator_installed; }

    // The texts handed to the widget library's own widgets, from the string
    // table as translated now.
    static QMap<QString, QString> buildComponentStrings();

private:
    void setUpCertificates();
    void setUpLogging();
    void setUpLanguage();
    // Upgrades and opens sys-db.sqlite; offers to set aside a file it cannot use.
    bool openSystemDatabase();

    StartupHooks m_hooks;
    std::unique_ptr<CertificateLoader> m_certificate_loader;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_qt_translator;  // Qt's own texts
    bool m_translator_installed = false;
    QMap<QString, QString> m_component_strings;
    QString m_language;
    QString m_failure;
    QString m_warning;
    bool m_databases_open = false;
};
