#include "startup-sequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <openssl/ssl.h>
#include <signal.h>

#include <cstdio>

#include "certificate-loader.h"
#include "channel/channel.h"
#include "client-manager.h"
#include "component_strings.h"
#include "log-db.h"
#include "log.h"
#include "process-secrets.h"
#include "language-setting.h"
#include "qt-translation.h"
#include "startup-crash-handler.h"
#include "startup-paths.h"
#include "str_table.h"
#include "system-db.h"
#include "ui_path_manager.h"

namespace {

const int kAnswerOk = 1024;  // QMessageBox::Ok

QString namedPath(const char* key)
{
    return UIPathManager::getInstance()->getPath(QLatin1String(key));
}

struct ComponentString {
    const char* key;
    int id;
};

const ComponentString kComponentStrings[] = {
    {"today", 151},      {"month_jan", 109}, {"month_feb", 108},  {"month_mar", 111},     {"month_apr", 105},
    {"month_may", 112},  {"month_jun", 110}, {"month_jul", 97},   {"month_aug", 106},     {"month_sep", 115},
    {"month_oct", 114},  {"month_nov", 113}, {"month_dec", 107},  {"sunday", 149},        {"monday", 104},
    {"tuesday", 152},    {"wednesday", 35},  {"thursday", 150},   {"friday", 27},         {"saturday", 129},
    {"ok", 56},          {"cancel", 54},     {"first_page", 38},  {"last_page", 16},      {"prev_5_pages", 39},
    {"next_5_pages", 40},
    {"refresh", StrTable::tooltip_refresh}, {"filter", StrTable::button_search},
};

}  // namespace

StartupSequence::StartupSequence(StartupHooks hooks) : m_hooks(std::move(hooks)) {}

StartupSequence::~StartupSequence()
{
    if (m_translator_installed)
        QCoreApplication::removeTranslator(m_translator.get());
    if (m_qt_translator)
        QCoreApplication::removeTranslator(m_qt_translator.get());
}

bool StartupSequence::run()
{
    // Nothing is read or written before the folders are known to be the
    // user's own.
    m_failure = initializePaths();
    if (!m_failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", m_failure.toLocal8Bit().constData());
        return false;
    }
    // Nothing to start for sockets; a peer closing under a write must not
    // end the process.
    ::signal(SIGPIPE, SIG_IGN);
    installCrashHandler();
    // From here on the client may hold a password (typed, or a saved
    // site's for its automatic logins): a crash must leave no core with it.
    keepSecretsOutOfCoreDumps();
    setUpCertificates();
    // OpenSSL 3 sets itself up and locks itself; the strings are loaded for
    // readable errors.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    if (m_hooks.applyLook)
        m_hooks.applyLook();
    setUpLogging();

    if (m_hooks.isRunning && m_hooks.isRunning())
        return false;

    LogDB::initialize((namedPath("user_data_path") + QStringLiteral("/log-db.sqlite")).toUtf8().toStdString());
    if (m_hooks.loadImagesAndStyles)
        m_hooks.loadImagesAndStyles(namedPath("resource_path"));

    setUpLanguage();
    StrTable::InitStrTable();
    m_component_strings = buildComponentStrings();
    ComponentStrings::getInstance()->installStrings(m_component_strings);
    if (m_hooks.setWindowIcon)
        m_hooks.setWindowIcon();

    // The databases and settings need the data folder; without it the user
    // is told why, in the program's look and language, rather than left with
    // a client that fails at every step.
    m_failure = checkUserDataFolder();
    if (!m_failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", m_failure.toLocal8Bit().constData());
        return false;
    }

    if (!openSystemDatabase())
        return false;
    SystemDB::initializeDefaultDownloadLocation(defaultDownloadFolder().toUtf8().toStdString());
    m_databases_open = true;
    if (!m_warning.isEmpty() && m_hooks.warn)
        m_hooks.warn(m_warning);
    return true;
}

void StartupSequence::closeDatabases()
{
    SystemDB::destroy();
    LogDB::destroy();
    m_databases_open = false;
}

void StartupSequence::setUpCertificates()
{
    const QString path = namedPath("user_data_path") + QStringLiteral("/certs.pem");
    m_certificate_loader.reset(new CertificateLoader(path));
    m_certificate_loader->syncNow();
    Channel::SetVerifyCAPath(path.toUtf8().toStdString());
}

void StartupSequence::setUpLogging()
{
    // initializePaths made the folder, and any missing above it, private.
    const QString log_folder = namedPath("log_path");
    Logger::Initialize(Logger::FILE_LOGGER, (log_folder + QStringLiteral("/ui.log")).toUtf8().toStdString(),
                       (namedPath("resource_path") + QStringLiteral("/quillmarfilemanager.debug")).toUtf8().toStdString(),
                       50);
    // A log that cannot be opened or rotated is one the user would look
    // into in vain: they are told once the program is up.
    m_warning = QString::fromStdString(Logger::FileTrouble());
}

void StartupSequence::setUpLanguage()
{
    // The first use of the setting reads "sys-db.sqlite" and closes it again,
    // before the upgrade chain runs on that file.
    m_language = LanguageSetting::getInstance().interfaceLanguage();
    m_translator.reset(new QTranslator);
    if (m_translator->load(QStringLiteral(":/") + m_language + QStringLiteral(".qm")) && !m_translator->isEmpty())
        m_translator_installed = QCoreApplication::installTranslator(m_translator.get());
    // Key names in menus and Qt's standard dialogs follow the language where
    // the system has Qt's catalogue for it; otherwise they stay English.
    m_qt_translator.reset(new QTranslator);
    if (loadQtTranslation(*m_qt_translator, m_language))
        QCoreApplication::installTranslator(m_qt_translator.get());
    // Numbers follow a language the user chose; with the system's language
    // they follow the system's own conventions, which the default already is.
    if (LanguageSetting::getInstance().getLanguage() != QLatin1String("def"))
        applyLanguageLocale(m_language);
}

QMap<QString, QString> StartupSequence::buildComponentStrings()
{
    QMap<QString, QString> strings;
    for (const ComponentString& entry : kComponentStrings) {
        QString text = StrTable::LoadStr(entry.id);
        if (entry.id == 39 || entry.id == 40)
            text = text.arg(5);
        strings.insert(QLatin1String(entry.key), text);
    }
    return strings;
}

namespace {

// What the user reads when the system database cannot be written.
QString cannotWriteSystemDatabase(const ustring& path, const std::string& why)
{
    return QCoreApplication::translate("global",
                                       "The database %1 cannot be written (%2). Free some space or make it "
                                       "writable, then start Quillmar File Manager again.")
        .arg(QString::fromStdString(path.c_str_utf8()), QString::fromStdString(why));
}

}  // namespace

bool StartupSequence::openSystemDatabase()
{
    const ustring path((namedPath("user_data_path") + QStringLiteral("/sys-db.sqlite")).toUtf8().toStdString());
    // A file that cannot be upgraded, or that opens but fails its check (a
    // damaged file, tables without the columns the program reads), is set
    // aside on the user's consent and replaced by a new one.
    std::string problem;
    std::string cannot_write;
    if (ClientManager::updateClient(&problem, &cannot_write) < 0) {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-sequence(%d): Update Failed.\n");
    } else if (SystemDB::initialize(path, &cannot_write) == 0) {
        return true;
    } else {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-sequence(%d): System database unusable.\n");
    }
    // A full disk, a read-only file or a lock held, met by the upgrade or by
    // the opening, says nothing against the file: it is kept as it is, and
    // the user told what stands in the way.
    if (!cannot_write.empty()) {
        m_failure = cannotWriteSystemDatabase(path, cannot_write);
        std::fprintf(stderr, "%s\n", m_failure.toLocal8Bit().constData());
        return false;
    }
    // A file that is not the user's own (a link, a folder, a FIFO, another
    // user's database) is named with what it is: restarting or reinstalling
    // would not help, moving it aside does.
    QString question = StrTable::LoadStr(26);
    if (!problem.empty())
        question += QStringLiteral("\n\n") +
                    QCoreApplication::translate("global", "Not used: %1.").arg(QString::fromStdString(problem));
    const int answer = m_hooks.askConfirm ? m_hooks.askConfirm(StrTable::LoadStr(190), question) : 0;
    if (answer != kAnswerOk)
        return false;
    if (backupBrokenDb() < 0) {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-sequence(%d): Failed to backup broken data.\n");
        return false;
    }
    if (SystemDB::initialize(path, &cannot_write) != 0) {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-sequence(%d): New system database failed.\n");
        // The user agreed to a new file: a run that ends without one says why.
        m_failure = cannotWriteSystemDatabase(path, cannot_write.empty() ? std::string("it cannot be made") : cannot_write);
        std::fprintf(stderr, "%s\n", m_failure.toLocal8Bit().constData());
        return false;
    }
    return true;
}
