// The whole non-widget start-up in this process, then the client manager's
// workers: a site logs in to the test server over TLS, verified against the
// "certs.pem" that start-up wrote from the system's list and $SSL_CERT_FILE.
// Then every peer is closed and the workers stop in order.
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "channel/channel.h"
#include "client-manager.h"
#include "config-manager.h"
#include "control_server.h"
#include "data_server.h"
#include "domain-resolver.h"
#include "global-connecter.h"
#include "site-info-manager.h"
#include "site-passwords.h"
#include "startup-sequence.h"
#include "support/certificates.h"
#include "support/temp_dir.h"

namespace {

// Counts this process's threads as the entries under /proc/self/task, which is Linux only.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Stands in for the windows: its two signals are chained to the hub's signals of the same names,
// so emitting them reaches the client manager as a view's request would.
class ViewRelay : public QObject {
    Q_OBJECT
public:
    ViewRelay()
    {
        GlobalConnecter* hub = GlobalConnecter::getInstance();
        connect(this, &ViewRelay::sigConnectSite, hub, &GlobalConnecter::sigConnectSite);
        connect(this, &ViewRelay::sigCloseAllPeers, hub, &GlobalConnecter::sigCloseAllPeers);
    }
signals:
    void sigConnectSite(SiteInfo info);
    void sigCloseAllPeers();
};

}  // namespace

TEST(StartupLogin, SiteLogsInVerifiedThroughTheWrittenFileAndWorkersStopInOrder)
{
    qm_test::TempDir dir("qm-startup-login");
    qm_test::Credentials ca = qm_test::makeCa("Startup Login Test CA");
    // Only the authority's certificate is written, with no key file.
    ca.writeFiles(dir.file("ca.pem"), "");
    qm_test::makeServerCert("localhost", {"localhost"}, &ca).writeFiles(dir.file("server.crt"), dir.file("server.key"));
    // Start-up copies the authority named by SSL_CERT_FILE into certs.pem, so the login's TLS
    // check can succeed.
    setenv("SSL_CERT_FILE", dir.file("ca.pem").c_str(), 1);
    setenv("QUILLMAR_DATA_DIR", dir.file("data").c_str(), 1);
    setenv("QUILLMAR_LOG_DIR", dir.file("log").c_str(), 1);
    QDir().mkpath(QString::fromStdString(dir.file("docs")));

    test_server::ServerConfig config;
    config.port = 0;  // never the demo's port: tests run beside it and each other
    config.cert_path = dir.file("server.crt");
    config.key_path = dir.file("server.key");
    config.accounts = {{"alice", "pw", ""}};
    config.shares = {{"docs", dir.file("docs"), "rw"}};
    test_server::DataServer data(config.shares);
    std::string error;
    // The data server starts first: the control server's seed callback captures it by reference,
    // and being declared earlier it is also destroyed after the control server.
    ASSERT_EQ(data.Start(0, config.key_path, config.cert_path, error), 0) << error;
    // Each session seed the control side issues is handed to the data server, so that it accepts
    // the matching transfer connection.
    config.on_session_seed = [&data](uint64_t seed) { data.AddSession(seed); };
    test_server::ControlServer control(config);
    ASSERT_EQ(control.Start(error), 0) << error;
    setSiteDomainResolver([](const std::string& name, std::vector<std::string>& out) {
        if (name != "localhost")
            return -1;
        out.push_back("127.0.0.1");
        return 0;
    });

    // Empty hooks: no check for another instance and no answer to a question, so run() must get
    // through without asking.
    StartupSequence startup(StartupHooks{});
    ASSERT_TRUE(startup.run());
    EXPECT_EQ(Channel::GetVerifyCAPath(), dir.file("data") + "/certs.pem");
    EXPECT_NE(qm_test::readFile(dir.file("data") + "/certs.pem").find(qm_test::readFile(dir.file("ca.pem"))),
              std::string::npos);
    // The test server's data side speaks TCP only.
    ConfigManager::getInstance()->setValue("connect_method", "tcp");

    // Taken before the client manager exists, so the final wait can show that all its threads are
    // gone again.
    const int baseline = threadCount();
    GlobalConnecter* hub = GlobalConnecter::getInstance();
    // The spies exist before the manager and the emit, so no answer is missed.
    QSignalSpy connected(hub, &GlobalConnecter::sigConnectSiteDone);
    QSignalSpy all_closed(hub, &GlobalConnecter::sigCloseAllPeersDone);
    ViewRelay views;
    auto manager = std::make_unique<ClientManager>(nullptr);

    SiteInfo request;
    request.connection_id = 1;
    request.server_name = "Startup";
    request.domain_name = "localhost";
    request.user_name = "alice";
    SitePasswords::handWith(request, "pw");
    // Both servers were started on port 0, so their ports are read back from them.
    request.control_port = static_cast<int32_t>(control.Port());
    request.transfer_port = static_cast<int32_t>(data.Port());
    request.concurrent = 2;
    emit views.sigConnectSite(request);
    // qWaitFor runs the event loop, which delivers the hub's queued signals; without it the count
    // would never rise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() > 0; }, 30000)) << "no answer to the login";
    // The first argument of the first emission is the peer's id.
    const uint64_t peer = connected.at(0).at(0).value<uint64_t>();
    SiteInfo site;
    ASSERT_TRUE(SiteInfoManager::getInstance()->getSiteInfoByPeerId(peer, site));
    EXPECT_EQ(site.protocol_error, ProtoUI::ERROR_OK);
    EXPECT_TRUE(site.ssl_verified) << "verified against certs.pem";

    // All peers are closed before the manager is destroyed, so its workers stop with no session
    // open.
    emit views.sigCloseAllPeers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_closed.count() > 0; }, 30000)) << "the peers were not all closed";
    manager.reset();
    // Polled rather than checked once: a joined thread can stay listed under /proc for a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= baseline; }, 10000))
        << threadCount() << " threads, " << baseline << " before the client manager";
    startup.closeDatabases();
    // The stub resolver is replaced with an empty one so nothing after this test uses it.
    setSiteDomainResolver({});
    control.Stop();
    data.Stop();
}

#include "startup_login_test.moc"
