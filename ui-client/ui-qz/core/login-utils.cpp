/*
 * Turns a site's host, user and control port into the text the windows show, and reads such text
 * back into a domain and port. The formatting functions meet in the first getAuthorityString,
 * which leaves out the port when it is the default unless the type asks for it and puts "user@" in
 * front for AS_ADDRESS_AND_USER. siteInfoFromConnection builds the login record of a saved
 * connection.
 */
#include "login-utils.h"

#include <QUrl>

#include "connection-info.h"
#include "site-info.h"

QString getAuthorityString(const QString& host, const QString& user, int port, AutorityStringType type)
{
    // The bare host, with no URL handling, only for AS_ADDRESS_ONLY on the default port.
    if (type == AS_ADDRESS_ONLY && port == kDefaultControlPort)
        return host;
    QUrl url;
    url.setHost(host, QUrl::DecodedMode);
    // The type is tested as a bit here and as a whole value elsewhere; e.g. port 2000 gives
    // "h:2000" for any type, the default port only with AS_SHOW_DEFAULT_PORT set.
    if ((type & AS_SHOW_DEFAULT_PORT) || port != kDefaultControlPort)
        url.setPort(port);
    // QUrl's authority puts square brackets around an IPv6 host, so the port after it stays
    // readable.
    QString authority = url.authority();
    if (type == AS_ADDRESS_AND_USER)
        return user + "@" + authority;
    return authority;
}

QString getAuthorityString(const ConnectionInfo& info, AutorityStringType type)
{
    return getAuthorityString(QString::fromStdString(info.domain_name), QString::fromStdString(info.username),
                              info.port, type);
}

QString getAuthorityString(const SiteInfo& info, AutorityStringType type)
{
    return getAuthorityString(info.domain_name, info.user_name, info.control_port, type);
}

void getDomainAndPortFromString(const QString& text, std::string& domain, int& port)
{
    QUrl url;
    url.setAuthority(text.trimmed(), QUrl::TolerantMode);
    QString host = url.host(QUrl::FullyDecoded);
    // Text QUrl finds no host in is kept whole, untrimmed, as the domain, with the default port.
    if (host.isEmpty()) {
        domain = text.toUtf8().toStdString();
        port = kDefaultControlPort;
        return;
    }
    domain = host.toUtf8().toStdString();
    // Without a port in the text, url.port returns the default given here.
    port = url.port(kDefaultControlPort);
}

SiteInfo siteInfoFromConnection(const ConnectionInfo& info)
{
    SiteInfo site;
    site.server_name = QString::fromStdString(info.hostname);
    site.domain_name = QString::fromStdString(info.domain_name);
    site.user_name = QString::fromStdString(info.username);
    site.control_port = info.port;
    // The transfer port always follows the control port, e.g. 6000 gives 6001.
    site.transfer_port = info.port + 1;
    site.connection_id = info.id;
    site.concurrent = info.concurrent;
    // A limit that is switched off is not copied, so the record keeps its own default for it.
    if (info.enable_upload_control) {
        site.max_upload = info.max_upload;
        site.min_upload = info.min_upload;
    }
    if (info.enable_download_control) {
        site.max_download = info.max_download;
        site.min_download = info.min_download;
    }
    site.encrypted = info.encrypted;
    site.compressed = info.compressed;
    site.ssl_allow_untrust = info.ssl_allow_untrust;
    site.ssl_signature = QString::fromStdString(info.ssl_signature);
    site.is_reconnect = false;
    return site;
}
